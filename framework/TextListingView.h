#pragma once
#include <QAbstractScrollArea>
#include <QString>
#include <string>
#include <string_view>
#include <vector>

namespace framework {

// A read-only multi-line text box for text that only grows: a run's records. It keeps the text
// once, as the controller's bytes (UTF-8), with the start of each line, and turns into QString
// only the lines it paints, so that a hundred thousand lines cost little more than their bytes.
// CR LF, and a lone CR or LF, each make one line break, whatever pieces the text came in.
//
// The operator cannot type into it: the program alone writes this text, and what is saved is
// the controller's copy, so typing could never reach a file. Whole lines can be selected with
// the mouse (Shift extends), all with Ctrl+A, and copied with Ctrl+C or the context menu.
class TextListingView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TextListingView(QWidget* parent = nullptr);

    void SetText(std::string_view bytes);
    void Append(std::string_view bytes);
    // Keeps only the first `size` bytes.
    void Truncate(size_t size);

    const std::string& Bytes() const { return m_text; }
    int LineCount() const { return static_cast<int>(m_lineStarts.size()); }
    std::string_view LineBytes(int line) const; // without its line break
    QString LineText(int line) const;
    // The text with every line break as CR LF.
    std::string PlainText() const;

    void ScrollToEnd();
    int FirstVisibleLine() const;
    int VisibleLineCount() const; // lines that fit whole in the box

    // Selected lines, from `first` to `last` in either order; clamped to the text.
    void SelectLines(int first, int last);
    void SelectAll();
    bool HasSelection() const { return m_anchorLine >= 0; }
    QString SelectedText() const; // lines joined by '\n', as the clipboard takes them
    void CopySelection() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void IndexFrom(size_t offset);
    int LineWidth(int line) const;
    void MeasureFrom(int line);
    void ClearSelection();
    int LineAt(int y) const;
    void UpdateScrollBars();

    std::string m_text;
    std::vector<size_t> m_lineStarts{0}; // byte offset of each line; never empty
    int m_widest = 0;                    // pixel width of the widest line
    int m_anchorLine = -1;               // -1: nothing selected
    int m_currentLine = -1;
};

} // namespace framework
