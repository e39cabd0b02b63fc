#pragma once
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>
#include <cstdint>
#include <optional>
#include <string_view>

// The path of a request as its segments, each percent-decoded (UTF-8) on its own: an asset ID
// holding "/" comes as %2F and stays one segment. "/" is one empty segment. The segments only
// ever select a route and name an asset or test; none reaches the file system.
QStringList PathSegments(const QUrl& url);

// A text (an asset ID) as one path segment of a link: every character but the unreserved ones
// percent-encoded.
QString PathSegmentOf(std::string_view utf8);

// A test's number as a path segment holds it: digits only. Nothing for anything else.
std::optional<std::int64_t> TestIdOf(const QString& segment);

// ?within=N: days ahead, as `kesto-cli due --within` takes them (kDefaultWithinDays when not
// given). Nothing for a value it does not take.
std::optional<int> WithinDaysOf(const QUrlQuery& query);
