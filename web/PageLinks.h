#pragma once
#include <QString>
#include <cstdint>
#include <string>

// The links between pages, each value in them encoded for its place.

// <a href="/asset/ID">ID</a>, the ID percent-encoded in the link and escaped in the text.
QString AssetLink(const std::string& assetId);
// <a href="/test/N">text</a>; `text` is HTML already.
QString TestLink(std::int64_t testId, const QString& text);
// The PDF report of a test: /report/N.pdf.
QString ReportLink(std::int64_t testId);
