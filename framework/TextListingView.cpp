/*
 * Shows a growing text by painting only the lines in view. Three things must stay in step: the
 * bytes in m_text, the line offsets in m_lineStarts and the pixel width in m_widest. SetText,
 * Append and Truncate change the bytes, then bring the offsets and width up to date, and after
 * them the scroll bars, whose ranges depend on both. The vertical bar counts lines and the
 * horizontal one pixels; painting and mouse handling take the top line from the vertical bar. A
 * selection is a pair of line numbers, anchor and current.
 */
#include "framework/TextListingView.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

namespace framework {

namespace {

constexpr int kMargin = 4; // pixels around the text, as a plain text box leaves

bool IsLineBreak(char c) {
    return c == '\r' || c == '\n';
}

} // namespace

TextListingView::TextListingView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setCursor(Qt::IBeamCursor);
    UpdateScrollBars();
}

void TextListingView::SetText(std::string_view bytes) {
    // Fresh storage, so that clearing a long run gives its memory back.
    m_text = std::string(bytes);
    // One start at 0 even for empty text keeps LineCount at 1 or more, which the clamps to
    // LineCount() - 1 depend on.
    m_lineStarts = std::vector<size_t>{0};
    IndexFrom(0);
    m_widest = 0;
    MeasureFrom(0);
    ClearSelection();
    UpdateScrollBars();
    viewport()->update();
}

void TextListingView::Append(std::string_view bytes) {
    if (bytes.empty())
        return;
    const int lastLine = LineCount() - 1; // it may grow, so it is measured again
    const size_t oldSize = m_text.size();
    m_text.append(bytes);
    IndexFrom(oldSize);
    MeasureFrom(lastLine);
    UpdateScrollBars();
    viewport()->update();
}

void TextListingView::Truncate(size_t size) {
    if (size >= m_text.size())
        return;
    const int firstChanged =
        static_cast<int>(std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), size) -
                         m_lineStarts.begin() - 1);
    bool widestChanged = false; // then the widest line is looked for again
    // Runs before the bytes go, while the old lines can still be measured; if none of the lines
    // touched was the widest, the full remeasuring below is spared.
    for (int line = firstChanged; m_widest > 0 && line < LineCount() && !widestChanged; ++line)
        widestChanged = LineWidth(line) == m_widest;
    m_text.resize(size);
    // A start equal to size stays: it is the empty line after a final break. Cutting "ab\r\n" to 3
    // bytes removes start 4, and the CR left at the end then adds start 3.
    while (m_lineStarts.size() > 1 && m_lineStarts.back() > size)
        m_lineStarts.pop_back();
    // A CR LF cut after its CR still ends a line.
    if (size > 0 && IsLineBreak(m_text.back()) && m_lineStarts.back() != size)
        m_lineStarts.push_back(size);
    if (widestChanged) {
        m_widest = 0;
        MeasureFrom(0);
    }
    m_anchorLine = std::min(m_anchorLine, LineCount() - 1);
    m_currentLine = std::min(m_currentLine, LineCount() - 1);
    UpdateScrollBars();
    viewport()->update();
}

// Indexes the lines of m_text from `offset` on; those before it are indexed already.
void TextListingView::IndexFrom(size_t offset) {
    for (size_t p = offset; p < m_text.size(); ++p) {
        // The byte before offset is looked at too, so a CR LF split over two appends is one break:
        // "a\r" gives starts 0 and 2, and a following "\n" moves the 2 to 3.
        if (m_text[p] == '\n' && p > 0 && m_text[p - 1] == '\r')
            m_lineStarts.back() = p + 1; // second half of a CR LF: the same break
        else if (IsLineBreak(m_text[p]))
            m_lineStarts.push_back(p + 1);
    }
}

// The view points into m_text and is valid only until the text next changes; a line number outside
// the text gives an empty view.
std::string_view TextListingView::LineBytes(int line) const {
    if (line < 0 || line >= LineCount())
        return {};
    const size_t start = m_lineStarts[static_cast<size_t>(line)];
    const size_t next =
        line + 1 < LineCount() ? m_lineStarts[static_cast<size_t>(line) + 1] : m_text.size();
    const std::string_view bytes(m_text.data() + start, next - start);
    return bytes.substr(0, bytes.find_first_of("\r\n"));
}

QString TextListingView::LineText(int line) const {
    const std::string_view bytes = LineBytes(line);
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string TextListingView::PlainText() const {
    std::string out;
    out.reserve(m_text.size() + m_text.size() / 16);
    // A text ending in a break has an empty last line, so that break is written too.
    for (int line = 0; line < LineCount(); ++line) {
        if (line > 0)
            out += "\r\n";
        out += LineBytes(line);
    }
    return out;
}

int TextListingView::LineWidth(int line) const {
    return fontMetrics().horizontalAdvance(LineText(line));
}

// Can only raise m_widest; a caller sets it to 0 first when it may have to shrink.
void TextListingView::MeasureFrom(int line) {
    for (; line < LineCount(); ++line)
        m_widest = std::max(m_widest, LineWidth(line));
}

void TextListingView::ScrollToEnd() {
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

int TextListingView::FirstVisibleLine() const {
    return verticalScrollBar()->value();
}

int TextListingView::VisibleLineCount() const {
    return std::max(1, (viewport()->height() - 2 * kMargin) / fontMetrics().lineSpacing());
}

void TextListingView::SelectLines(int first, int last) {
    m_anchorLine = std::clamp(first, 0, LineCount() - 1);
    m_currentLine = std::clamp(last, 0, LineCount() - 1);
    viewport()->update();
}

void TextListingView::SelectAll() {
    SelectLines(0, LineCount() - 1);
}

// Leaves the repainting to the caller.
void TextListingView::ClearSelection() {
    m_anchorLine = -1;
    m_currentLine = -1;
}

QString TextListingView::SelectedText() const {
    if (!HasSelection())
        return {};
    QStringList lines;
    for (int line = std::min(m_anchorLine, m_currentLine);
         line <= std::max(m_anchorLine, m_currentLine); ++line)
        lines.append(LineText(line));
    return lines.join(QLatin1Char('\n'));
}

void TextListingView::CopySelection() const {
    if (HasSelection())
        QGuiApplication::clipboard()->setText(SelectedText());
}

int TextListingView::LineAt(int y) const {
    // Rounding down matters above the text: with 10-pixel lines, y = -3 gives row -1, the line
    // before the first visible one, where integer division would give 0.
    const double row = std::floor(static_cast<double>(y - kMargin) /
                                  static_cast<double>(fontMetrics().lineSpacing()));
    return std::clamp(FirstVisibleLine() + static_cast<int>(row), 0, LineCount() - 1);
}

void TextListingView::UpdateScrollBars() {
    const int visible = VisibleLineCount();
    verticalScrollBar()->setRange(0, std::max(0, LineCount() - visible));
    verticalScrollBar()->setPageStep(visible);
    verticalScrollBar()->setSingleStep(1);
    const int room = std::max(1, viewport()->width() - 2 * kMargin);
    horizontalScrollBar()->setRange(0, std::max(0, m_widest - room));
    horizontalScrollBar()->setPageStep(room);
    horizontalScrollBar()->setSingleStep(fontMetrics().averageCharWidth());
}

void TextListingView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const QFontMetrics metrics = fontMetrics();
    const int lineHeight = metrics.lineSpacing();
    const int x = kMargin - horizontalScrollBar()->value();
    const int firstSelected = std::min(m_anchorLine, m_currentLine);
    const int lastSelected = std::max(m_anchorLine, m_currentLine);
    int y = kMargin;
    // Can go one partly visible line beyond VisibleLineCount, since only the top of a row has to
    // lie inside the viewport.
    for (int line = FirstVisibleLine(); line < LineCount() && y < viewport()->height(); ++line) {
        const bool selected = HasSelection() && line >= firstSelected && line <= lastSelected;
        if (selected)
            painter.fillRect(0, y, viewport()->width(), lineHeight, palette().highlight());
        painter.setPen(palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter.drawText(x, y + metrics.ascent(), LineText(line));
        y += lineHeight;
    }
}

void TextListingView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

// Painting works out positions afresh from the scroll bars, so nothing is shifted here; a full
// repaint is enough.
void TextListingView::scrollContentsBy(int, int) {
    viewport()->update();
}

void TextListingView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const int line = LineAt(event->position().toPoint().y());
    // Shift keeps the anchor and moves only the other end; without a selection there is no anchor
    // to keep.
    if ((event->modifiers() & Qt::ShiftModifier) && HasSelection())
        SelectLines(m_anchorLine, line);
    else
        SelectLines(line, line);
}

void TextListingView::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton) || !HasSelection())
        return;
    const int y = event->position().toPoint().y();
    // Dragging past an edge scrolls on, so a selection can reach lines out of sight.
    if (y < 0)
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (y >= viewport()->height())
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // Read after the scroll, so LineAt counts from the new top line.
    SelectLines(m_anchorLine, LineAt(y));
}

void TextListingView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy))
        CopySelection();
    else if (event->matches(QKeySequence::SelectAll))
        SelectAll();
    else if (event->key() == Qt::Key_Home)
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
    else if (event->key() == Qt::Key_End)
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    else
        QAbstractScrollArea::keyPressEvent(event); // arrows and PageUp/PageDown scroll
}

void TextListingView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* copy = menu.addAction(tr("Copy"));
    copy->setEnabled(HasSelection());
    QAction* selectAll = menu.addAction(tr("Select All"));
    QAction* chosen = menu.exec(event->globalPos());
    if (chosen == copy)
        CopySelection();
    else if (chosen == selectAll)
        SelectAll();
}

void TextListingView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() != QEvent::FontChange)
        return;
    // Widths measured in the old font no longer hold, and the maximum must be able to fall.
    m_widest = 0;
    MeasureFrom(0);
    UpdateScrollBars();
}

} // namespace framework
