/*
 * Builds the HTML links between pages; an asset ID is percent-encoded first and then escaped, so
 * "A/B" links to /asset/A%2FB but still reads "A/B".
 */
#include "web/PageLinks.h"

#include "web/HtmlText.h"
#include "web/RequestPath.h"

QString AssetLink(const std::string& assetId) {
    return QStringLiteral("<a href=\"/asset/%1\">%2</a>")
        .arg(HtmlEscaped(PathSegmentOf(assetId)), HtmlEscaped(assetId));
}

QString TestLink(std::int64_t testId, const QString& text) {
    return QStringLiteral("<a href=\"/test/%1\">%2</a>").arg(QString::number(testId), text);
}

QString ReportLink(std::int64_t testId) {
    return QStringLiteral("<a href=\"/report/%1.pdf\">PDF</a>").arg(QString::number(testId));
}
