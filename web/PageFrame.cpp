/*
 * Puts a page's title and body into the HTML every page shares. The optional parts, the chart
 * scripts and the logout form, are made first and stay empty when not wanted, so one template
 * serves each case.
 */
#include "web/PageFrame.h"

#include "web/HtmlText.h"
#include "web/StaticFiles.h"

#include <QDateTime>

QString FramedPage(const PageContent& page, const WebContext& context) {
    QString scripts;
    // Deferred scripts run in the order they are written, so the chart script has run before the
    // page's own.
    if (page.charts)
        // Deferred: they run once the page, with its chart data, is read.
        scripts = QStringLiteral("<script src=\"%1\" defer></script>"
                                 "<script src=\"%2\" defer></script>")
                      .arg(QLatin1String(kChartScript), QLatin1String(kPageScript));
    // Logged in: who, and the way out (a form: logging out changes the server's state).
    const QString session =
        context.user ? QStringLiteral("<form class=\"logout\" method=\"post\" action=\"/logout\">"
                                      "<span class=\"user\">%1</span> "
                                      "<button type=\"submit\">Log out</button></form>")
                           .arg(HtmlEscaped(*context.user))
                     : QString();
    // Local time, fixed into the text here: a page served again from a cache still shows when it
    // was made.
    const QString made =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // One arg() call fills all seven places in a single pass, so a "%2" within the title or body
    // stays as it is. The body goes in unescaped, and the title, used twice, is escaped once for
    // both.
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                          "<title>%1 — Kesto</title><link rel=\"stylesheet\" href=\"%2\">%3</head>"
                          "<body><header><nav><a href=\"/\">Fleet</a> "
                          "<a href=\"/?show=overdue\">Overdue</a> "
                          "<a href=\"/?show=due&amp;within=30\">Due in 30 days</a> "
                          "<a href=\"/?show=failed\">Failed</a> "
                          "<a href=\"/?show=flagged\">Flagged</a></nav>%7</header>"
                          "<main><h1>%1</h1>%4</main><footer>Made <time>%5</time> from the "
                          "history <span class=\"history\">%6</span>; read only.</footer>"
                          "</body></html>\n")
        .arg(HtmlEscaped(page.title), QLatin1String(kStyleSheet), scripts, page.body, made,
             HtmlEscaped(QString::fromStdString(context.title)), session);
}
