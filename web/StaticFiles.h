#pragma once
#include "web/HttpReply.h"

#include <QString>
#include <optional>

// The files kesto-web serves as they are: Chart.js (Debian's) and the program's own style sheet
// and script. A fixed table of names: nothing of a request but the name that selects an entry
// is looked at, and no path of a request reaches the file system.

// The reply for /static/NAME; nothing for a name not in the table.
std::optional<HttpReply> StaticFile(const QString& name);

// The links pages use.
inline constexpr char kChartScript[] = "/static/chart.js";
inline constexpr char kPageScript[] = "/static/kesto-web.js";
inline constexpr char kStyleSheet[] = "/static/kesto-web.css";
