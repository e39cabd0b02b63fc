#pragma once
#include "web/HttpReply.h"
#include "web/WebContext.h"

#include <cstdint>

// /report/N.pdf: the PDF report of a test, made by kesto-report (which draws with widgets, so
// that kesto-web has none) into a temporary folder, opening the history read-only as well.
// HEAD answers the headers without making it.
HttpReply ReportRoute(WebContext& context, std::int64_t testId);
