/*
 * Checks a listing view that keeps its bytes as given and shows them as lines. The first tests
 * drive the view alone, appending or cutting text and comparing its lines with those expected or
 * with the same bytes set whole. The others put it in a dialog, where SetMultiLineText gives it a
 * body and a suffix, and key and mouse events are sent straight to it to test scrolling, selection
 * and copying. That fixture creates and shows the dialog first, because page size and click
 * positions depend on the laid-out view.
 */
#include "framework/TextListingView.h"
#include "framework/Dialog.h"
#include "support/FakeServices.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

using framework::ControlKind;
using framework::TextListingView;

constexpr int kListing = 20;

// Goes through LineCount and LineText, so it tests the view's division into lines and not its
// bytes. An empty view is expected to give one empty line, not none.
std::vector<std::string> LinesOf(const TextListingView& view) {
    std::vector<std::string> lines;
    for (int line = 0; line < view.LineCount(); ++line)
        lines.push_back(view.LineText(line).toStdString());
    return lines;
}

// ---------------------------------------------------------------- line breaks

struct BreakCase {
    std::vector<std::string> pieces; // appended one after another
    std::vector<std::string> lines;
};

class LineBreakTest : public ::testing::TestWithParam<BreakCase> {};

TEST_P(LineBreakTest, PiecesShowAsTheWholeTextDoes) {
    // One view gets the pieces and the other the joined text, so a break split between pieces has
    // to be recognised as it would be in one go: "a\r" then "\nb" makes two lines, "a\r" then
    // "\r\nb" makes three.
    TextListingView appended;
    std::string whole;
    for (const std::string& piece : GetParam().pieces) {
        appended.Append(piece);
        whole += piece;
    }
    TextListingView set;
    set.SetText(whole);
    EXPECT_EQ(LinesOf(appended), GetParam().lines);
    EXPECT_EQ(LinesOf(set), GetParam().lines);
    EXPECT_EQ(appended.Bytes(), whole); // kept as given: a lone CR stays a lone CR
}

// Only CR followed by LF forms a pair. In "a\n\rb" the order is reversed, so it counts as two
// breaks with an empty line between. "1,2" followed by "3\r\n" continues the open line as "1,23".
INSTANTIATE_TEST_SUITE_P(Cases, LineBreakTest,
                         ::testing::Values(BreakCase{{}, {""}}, BreakCase{{"a\r\nb"}, {"a", "b"}},
                                           BreakCase{{"a\r", "\nb"}, {"a", "b"}},
                                           BreakCase{{"a\r", "\r\nb"}, {"a", "", "b"}},
                                           BreakCase{{"a\n\rb"}, {"a", "", "b"}},
                                           BreakCase{{"x\ry\nz"}, {"x", "y", "z"}},
                                           BreakCase{{"1,2", "3\r\n"}, {"1,23", ""}},
                                           BreakCase{{"MΩ\r\n", "\n"}, {"MΩ", "", ""}}));

struct TruncateCase {
    const char* text;
    size_t size;
    std::vector<std::string> lines;
};

class TruncateTest : public ::testing::TestWithParam<TruncateCase> {};

TEST_P(TruncateTest, LinesAreThoseOfTheKeptBytes) {
    TextListingView view;
    view.SetText(GetParam().text);
    view.Truncate(GetParam().size);
    EXPECT_EQ(LinesOf(view), GetParam().lines);
    // Begins with LF on purpose. Cutting "a\r\nb\r\n" to 2 bytes leaves "a\r", and the LF must
    // then complete that pair, giving the lines "a" and "next" with no empty one between.
    view.Append("\nnext"); // the index goes on correctly after the cut
    TextListingView whole;
    whole.SetText(view.Bytes());
    EXPECT_EQ(LinesOf(view), LinesOf(whole));
}

// The first row cuts at 5, between the CR and LF of the second break, so the lone CR still ends
// its line. The last asks for 9 bytes of a text of 2, which leaves the text as it is.
INSTANTIATE_TEST_SUITE_P(Cases, TruncateTest,
                         ::testing::Values(TruncateCase{"a\r\nb\r\n", 5, {"a", "b", ""}},
                                           TruncateCase{"a\r\nb\r\n", 2, {"a", ""}},
                                           TruncateCase{"a\r\nb", 3, {"a", ""}},
                                           TruncateCase{"a\r\nb", 1, {"a"}},
                                           TruncateCase{"ab\r\n", 0, {""}},
                                           TruncateCase{"ab", 9, {"ab"}}));

// ---------------------------------------------------------------- in a dialog

framework::DialogTemplate ListingTemplate() {
    return {600, "listing", 200, 160, 9, {{kListing, ControlKind::Listing, "", 5, 5, 150, 120, 1}}};
}

class ListingDialog : public framework::Dialog {
public:
    ListingDialog() : framework::Dialog(ListingTemplate()) {}
    std::string records;

protected:
    void DoDataExchange(framework::DataExchange& dx) override { dx.Text(kListing, records); }
};

class ListingDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        dialog.Create();
        dialog.show();
    }
    TextListingView* View() { return dialog.Item<TextListingView>(kListing); }
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        // sendEvent delivers before it returns, so a test can check the effect at once, and the
        // event may live on the stack.
        QApplication::sendEvent(View(), &press);
    }
    void Click(int line, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        const int lineHeight = View()->fontMetrics().lineSpacing();
        // Aims at the middle of the row, counted from the first visible line. The line has to be
        // in view, or the point falls outside the viewport.
        const QPointF at(10, 4 + (line - View()->FirstVisibleLine()) * lineHeight + lineHeight / 2);
        QMouseEvent press(QEvent::MouseButtonPress, at, View()->viewport()->mapToGlobal(at),
                          Qt::LeftButton, Qt::LeftButton, modifiers);
        // Sent to the viewport, where a scroll area receives its mouse events, while keys go to
        // the view itself.
        QApplication::sendEvent(View()->viewport(), &press);
    }
    // The last line also ends in a break, so the view has one more line than count: 200 gives 201,
    // the last of them empty.
    void ShowLines(int count) {
        std::string text;
        for (int n = 0; n < count; ++n)
            text += "line " + std::to_string(n) + "\r\n";
        dialog.SetMultiLineText(kListing, text);
    }

    FakeServices services;
    ListingDialog dialog;
};

TEST_F(ListingDialogTest, TemplateMakesAListing) {
    ASSERT_NE(View(), nullptr);
    EXPECT_EQ(View()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

struct ShowStep {
    std::string body;
    std::string suffix;
    std::string text; // what the box gives back, every break as CR LF
};

class SetMultiLineTextTest : public ListingDialogTest,
                             public ::testing::WithParamInterface<std::vector<ShowStep>> {};

TEST_P(SetMultiLineTextTest, HoldsBodyThenSuffixAfterEachCall) {
    // The steps share one dialog, so each call after the first starts from the body and suffix the
    // last one left.
    for (const ShowStep& step : GetParam()) {
        dialog.SetMultiLineText(kListing, step.body, step.suffix);
        // Bytes gives the text as it was passed in, while GetDlgItemText gives CR LF for a lone CR
        // or LF. For "a\r" with suffix "\r\n" the first holds "a\r\r\n" and the second
        // "a\r\n\r\n".
        EXPECT_EQ(View()->Bytes(), step.body + step.suffix);
        EXPECT_EQ(dialog.GetDlgItemText(kListing), step.text);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SetMultiLineTextTest,
                         ::testing::Values(
                             // a record at a time, the empty line after them moving on
                             std::vector<ShowStep>{{"1\r\n", "\r\n", "1\r\n\r\n"},
                                                   {"1\r\n2\r\n", "\r\n", "1\r\n2\r\n\r\n"},
                                                   {"1\r\n2\r\n", "\r\n", "1\r\n2\r\n\r\n"}},
                             // cleared, then a new run
                             std::vector<ShowStep>{{"1\r\n2\r\n", "\r\n", "1\r\n2\r\n\r\n"},
                                                   {"", "", ""},
                                                   {"3\r\n", "\r\n", "3\r\n\r\n"}},
                             // a CR LF split across two calls, with the suffix between its halves
                             std::vector<ShowStep>{{"a\r", "\r\n", "a\r\n\r\n"},
                                                   {"a\r\nb\r\n", "\r\n", "a\r\nb\r\n\r\n"}},
                             // a body that does not extend the one shown replaces it
                             std::vector<ShowStep>{{"x\r\n", "", "x\r\n"}, {"y\r\n", "", "y\r\n"}},
                             // lone CR and LF read back as CR LF
                             std::vector<ShowStep>{{"a\rb\nc", "", "a\r\nb\r\nc"}}));

TEST_F(ListingDialogTest, ShowThenCollectLeavesTheMemberAsItWas) {
    dialog.records = "a\rb\r\nc";
    dialog.UpdateData(false);
    // Collecting must notice that the box was not edited; reading its text back would turn the
    // lone CR into CR LF.
    ASSERT_TRUE(dialog.UpdateData(true));
    EXPECT_EQ(dialog.records, "a\rb\r\nc");
    dialog.SetDlgItemText(kListing, "d\r\n");
    EXPECT_EQ(dialog.GetDlgItemText(kListing), "d\r\n");
}

TEST_F(ListingDialogTest, ScrollToEndShowsTheLastLineAtTheBottom) {
    ShowLines(200);
    // Without more lines than fit, there would be nothing to scroll and the check below would
    // prove nothing.
    ASSERT_LT(View()->VisibleLineCount(), 200);
    dialog.ScrollToEnd(kListing);
    EXPECT_EQ(View()->FirstVisibleLine() + View()->VisibleLineCount(), View()->LineCount());
    // Adds a line after the first scroll, so the second has to reckon with the new line count.
    dialog.SetMultiLineText(kListing, View()->Bytes() + "line 200\r\n");
    dialog.ScrollToEnd(kListing);
    EXPECT_EQ(View()->FirstVisibleLine() + View()->VisibleLineCount(), View()->LineCount());
}

TEST_F(ListingDialogTest, KeysScrollByPageAndToEitherEnd) {
    ShowLines(200);
    // Measured, not fixed, because it depends on the font and the height of the view. If 20 lines
    // fit, the last start is 201 - 20 = 181, and one page up from there is 161.
    const int page = View()->VisibleLineCount();
    const int last = View()->LineCount() - page;
    Key(Qt::Key_End);
    EXPECT_EQ(View()->FirstVisibleLine(), last);
    Key(Qt::Key_PageUp);
    EXPECT_EQ(View()->FirstVisibleLine(), last - page);
    Key(Qt::Key_Home);
    EXPECT_EQ(View()->FirstVisibleLine(), 0);
    Key(Qt::Key_PageDown);
    EXPECT_EQ(View()->FirstVisibleLine(), page);
}

TEST_F(ListingDialogTest, ClickAndShiftClickSelectLinesThatCtrlCCopies) {
    ShowLines(200);
    Key(Qt::Key_PageDown); // lines out of the first page: the click counts from the scroll
    // The second visible line. The later click lands two lines below it, so at least four lines
    // have to fit in the view.
    const int first = View()->FirstVisibleLine() + 1;
    Click(first);
    // Extends the selection from the line clicked before, with both ends included, so three lines
    // are copied. They are joined by LF with no break after the last.
    Click(first + 2, Qt::ShiftModifier);
    Key(Qt::Key_C, Qt::ControlModifier);
    const std::string expected = "line " + std::to_string(first) + "\nline " +
                                 std::to_string(first + 1) + "\nline " + std::to_string(first + 2);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), expected);
}

TEST_F(ListingDialogTest, CtrlACopiesTheWholeText) {
    dialog.SetMultiLineText(kListing, "1,a\r\n2,MΩ", "\r\n");
    // Removes what an earlier copy may have left, so that old text cannot satisfy the check.
    QGuiApplication::clipboard()->clear();
    Key(Qt::Key_A, Qt::ControlModifier);
    Key(Qt::Key_C, Qt::ControlModifier);
    // The selection takes in the empty line after the suffix, hence the break at the end.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("1,a\n2,MΩ\n"));
}

TEST_F(ListingDialogTest, HorizontalRangeFollowsTheWidestLine) {
    QScrollBar* bar = View()->horizontalScrollBar();
    dialog.SetMultiLineText(kListing, "short\r\n");
    EXPECT_EQ(bar->maximum(), 0);
    const std::string wide(300, 'W');
    // Passed as the suffix, so the next call takes the wide line away again while the body merely
    // grows.
    dialog.SetMultiLineText(kListing, "short\r\n", wide);
    EXPECT_GT(bar->maximum(), 0);
    dialog.SetMultiLineText(kListing, "short\r\nmore\r\n", "\r\n"); // the wide line goes
    // The range has to shrink as well as grow, so a width remembered from a line that is gone must
    // not hold it open.
    EXPECT_EQ(bar->maximum(), 0);
}

TEST_F(ListingDialogTest, EnterEndsTheDialogAsOk) {
    View()->setFocus();
    // The key goes to the view, not to the dialog, so the view must let it through for the dialog
    // to end.
    Key(Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// A picture for a look by eye, and the check that it reads as a text box: the text on the base
// colour inside a frame, with the scroll bar beside it.
TEST_F(ListingDialogTest, PaintsTextOnTheBaseColour) {
    ShowLines(50);
    // The last line is empty, so at the end of the scroll no text should reach the corner pixel
    // tested below.
    dialog.ScrollToEnd(kListing);
    const QImage image = View()->viewport()->grab().toImage();
    const QString dir = QStringLiteral(KESTO_TEST_OUTPUT_DIR "/screenshots");
    QDir().mkpath(dir);
    EXPECT_TRUE(View()->grab().save(dir + QStringLiteral("/listing.png")));

    const QColor base = View()->palette().color(QPalette::Base);
    EXPECT_EQ(image.pixelColor(image.width() - 1, image.height() - 1), base);
    // Counts pixels that differ from the background instead of comparing glyphs, so the check does
    // not depend on one font's shapes.
    int textPixels = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            textPixels += image.pixelColor(x, y) != base;
    EXPECT_GT(textPixels, 100);
    EXPECT_TRUE(View()->verticalScrollBar()->isVisible());
    EXPECT_NE(View()->frameShape(), QFrame::NoFrame);
}

} // namespace
