/*
 * Collects the blocks of a report in the order they are added, and turns them into a PDF only when
 * Write is called. Write works in two passes over the same measurements: it first gives each block
 * a page and a top, then paints page by page. The PDF is built in memory, and the path is handed
 * on only once the painting has ended without error. Plots are held by address until then, so they
 * must still exist when Write runs, and what they show at that moment is what is printed.
 */
#include "app/ReportDocument.h"

#include "engine/SafeFileWriter.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QCoreApplication>
#include <QPageLayout>
#include <QPdfWriter>
#include <QTextDocument>
#include <memory>
#include <qcustomplot.h>

namespace {

// Points of the page as the painter counts them: at 96 per inch the plots' pens and fonts keep
// the sizes they have on screen.
constexpr int kResolution = 96;
constexpr double kMarginMm = 18;
constexpr double kBlockGap = 10;
// The header text takes the first 20 units, the line under it lies at 20, and the last 8 keep the
// line clear of the body.
constexpr double kHeaderHeight = 28;
// Counted up from the page's bottom: the footer's line lies 4 units below the body and its text
// gets the remaining 18.
constexpr double kFooterHeight = 24;
// The plot is drawn at this width in its own pixels, then scaled to the text's width.
constexpr int kPlotDrawWidth = 900;

QString DocumentText(const char* text) {
    return QCoreApplication::translate("ReportDocument", text);
}

// Reads the name and version set on the application object, so they must be set before a report is
// written.
QString ProgramText() {
    return QStringLiteral("%1 %2").arg(QCoreApplication::applicationName(),
                                       QCoreApplication::applicationVersion());
}

// Lays the HTML out for the device it will be painted on, so that the height measured here is the
// height it takes on the page. The width is in the device's pixels.
std::unique_ptr<QTextDocument> Laid(const QString& html, QPaintDevice& device, double width) {
    auto document = std::make_unique<QTextDocument>();
    document->documentLayout()->setPaintDevice(&device);
    document->setDocumentMargin(0);
    // Has to come before setHtml: a default style sheet applies only to HTML set after it.
    document->setDefaultStyleSheet(
        QStringLiteral("body { font-size: 9pt; } h1 { font-size: 15pt; } h2 { font-size: 11pt; }"
                       "td, th { padding: 2px 5px; } th { background: #e6e6e6; }"));
    document->setHtml(html);
    document->setTextWidth(width);
    return document;
}

} // namespace

ReportDocument::ReportDocument(QString title, QString reportId)
    : m_title(std::move(title)), m_reportId(std::move(reportId)) {}

void ReportDocument::AddHtml(const QString& html) {
    m_blocks.push_back({html, nullptr, 0, false});
}

void ReportDocument::AddPlot(QCustomPlot& plot, double heightShare) {
    m_blocks.push_back({QString(), &plot, heightShare, false});
}

// Adds a marker with neither text nor plot; Write acts on it while placing and never paints it.
void ReportDocument::StartPage() {
    m_blocks.push_back({QString(), nullptr, 0, true});
}

// Changes nothing in the report, so it can be called again; each call lays the blocks out anew.
bool ReportDocument::Write(const std::string& path) const {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(kResolution);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm),
                                     QPageLayout::Millimeter));
    writer.setTitle(m_title);
    writer.setCreator(ProgramText());
    // Only the size is used. The writer's layout already holds the margins, so the painter's
    // origin is the corner inside them and coordinates start at 0. A4 less 18 mm on each side is
    // 174 mm, about 658 units wide at 96 per inch.
    const QRectF page = writer.pageLayout().paintRectPixels(kResolution);
    const double width = page.width();
    const double bodyTop = kHeaderHeight;
    const double bodyBottom = page.height() - kFooterHeight;

    // First the blocks are placed, so that every page can name the number of pages.
    struct Placed {
        // Keeps the laid-out text from the first pass to the second, so that what is painted is
        // what was measured. It is null for a plot.
        std::unique_ptr<QTextDocument> text;
        QCustomPlot* plot = nullptr;
        double height = 0;
        int page = 0;
        double top = 0;
    };
    std::vector<Placed> placed;
    int pages = 1;
    double y = bodyTop;
    for (const Block& block : m_blocks) {
        // On a page with nothing placed yet the marker does nothing, so one at the start, or two
        // in a row, make no blank page.
        if (block.startsPage) {
            if (y > bodyTop) {
                ++pages;
                y = bodyTop;
            }
            continue;
        }
        Placed item;
        if (block.plot) {
            item.plot = block.plot;
            item.height = width * block.heightShare;
        } else {
            item.text = Laid(block.html, writer, width);
            item.height = item.text->size().height();
        }
        // A block that would cross the body's end moves whole to the next page. With plots at a
        // share of 0.55, each about 362 high, the first lies at 28 and the second at 400; a third
        // at 772 would end at 1134, past the body's end near 963, so it opens page 2. The first
        // test keeps a block taller than the body from leaving an empty page before it.
        if (y > bodyTop && y + item.height > bodyBottom) {
            ++pages;
            y = bodyTop;
        }
        item.page = pages;
        item.top = y;
        y += item.height + kBlockGap;
        placed.push_back(std::move(item));
    }

    QCPPainter painter;
    if (!painter.begin(&writer))
        return false;
    // setMode switches one flag on and leaves the others, so both modes hold: the plot is drawn as
    // vectors and without cached pixmaps.
    painter.setMode(QCPPainter::pmVectorized);
    painter.setMode(QCPPainter::pmNoCaching);
    QFont small = painter.font();
    small.setPointSizeF(7.5);
    // The writer starts on its first page by itself, so newPage is called only from the second
    // page on.
    for (int pageNumber = 1; pageNumber <= pages; ++pageNumber) {
        if (pageNumber > 1)
            writer.newPage();
        painter.setFont(small);
        painter.setPen(Qt::black);
        const QRectF header(0, 0, width, kHeaderHeight - 8);
        painter.drawText(header, Qt::AlignLeft | Qt::AlignTop, m_title);
        painter.drawText(header, Qt::AlignRight | Qt::AlignTop,
                         DocumentText("Report %1").arg(m_reportId));
        painter.drawLine(QPointF(0, kHeaderHeight - 8), QPointF(width, kHeaderHeight - 8));
        const QRectF footer(0, bodyBottom + 6, width, kFooterHeight - 6);
        painter.drawLine(QPointF(0, bodyBottom + 4), QPointF(width, bodyBottom + 4));
        painter.drawText(footer, Qt::AlignLeft | Qt::AlignBottom, ProgramText());
        painter.drawText(footer, Qt::AlignRight | Qt::AlignBottom,
                         DocumentText("Page %1 of %2").arg(pageNumber).arg(pages));
        for (const Placed& item : placed) {
            if (item.page != pageNumber)
                continue;
            // Saved and restored around each block, so that its shift and scale don't carry over
            // to the next block or to the next page's header.
            painter.save();
            painter.translate(0, item.top);
            if (item.text) {
                item.text->drawContents(&painter);
            } else {
                // At a text width of 658 the scale is about 0.73. Dividing the height by it gives
                // the plot's height in its own pixels: for a share of 0.55 about 495, which is 900
                // × 0.55 whatever the page's width.
                const double scale = width / kPlotDrawWidth;
                painter.scale(scale, scale);
                item.plot->toPainter(&painter, kPlotDrawWidth,
                                     static_cast<int>(item.height / scale));
            }
            painter.restore();
        }
    }
    // The PDF is completed when painting ends, so the bytes are whole only after this succeeds.
    if (!painter.end())
        return false;
    buffer.close();
    return ReplaceFileContents(path, std::string_view(bytes.constData(), bytes.size()));
}
