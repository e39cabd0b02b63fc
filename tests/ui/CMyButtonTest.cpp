/*
 * Drives real buttons on a host widget with synthetic pointer events and checks the pixels they
 * draw, their state number, the mouse grab and the clicks they report. The fixture puts a marker
 * colour into the application palette, then makes a subclassed button; the tests usually draw it
 * once before they act on it, since a button on screen is drawn before a pointer reaches it. Most
 * checks run from tables whose function pointers bring the button into a situation, while the test
 * body holds the expectations common to all rows. Expected pictures come either from single pixels
 * or from a second button compared whole.
 */
#include "ui/CMyButton.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <string>

namespace {

using framework::ColorRef;
using framework::MakeRgb;

constexpr int kWidth = 120;
constexpr int kHeight = 40;
// Pointer positions in the button's own coordinates: (60, 20) is its middle, and (130, 20) lies
// beyond its last column, 119, at the same height.
const QPoint kInside(kWidth / 2, kHeight / 2);
const QPoint kOutside(kWidth + 10, kHeight / 2);

// The greys differ from each other, so one pixel is enough to tell fill, resting frame, raised
// edge and shadow apart.
constexpr ColorRef kDefaultFill = MakeRgb(243, 243, 243);
constexpr ColorRef kBlack = MakeRgb(0, 0, 0);
constexpr ColorRef kBlue = MakeRgb(0, 0, 255);
constexpr ColorRef kCyan = MakeRgb(0, 255, 255);
constexpr ColorRef kRed = MakeRgb(255, 0, 0);
constexpr ColorRef kRestingFrame = MakeRgb(192, 192, 192);
constexpr ColorRef kWhite = MakeRgb(255, 255, 255);
constexpr ColorRef kShadow = MakeRgb(160, 160, 160);
// Put into the application palette as the disabled button text before any button is made, so
// that it cannot be mistaken for any other colour of the drawing.
constexpr ColorRef kGreyText = MakeRgb(10, 20, 30);

QColor ToQColor(ColorRef colour) {
    return QColor(int(framework::RedOf(colour)), int(framework::GreenOf(colour)),
                  int(framework::BlueOf(colour)));
}

// Gives the "#rrggbb" form that At() also returns, such as "#c0c0c0" for the resting frame, so
// colours compare as strings and a failure prints them readably.
std::string Hex(ColorRef colour) {
    return ToQColor(colour).name().toStdString();
}

std::string At(const QImage& image, int x, int y) {
    return image.pixelColor(x, y).name().toStdString();
}

// Grabbing paints the widget at once, even when its window is not shown. The pixel checks use
// widget coordinates in the result, so they rely on one image pixel per widget pixel.
QImage Render(QWidget& widget) {
    return widget.grab().toImage();
}

// Delivers the event straight to the widget and returns when it has been handled. The window
// system is bypassed, so neither the widget under the position nor the mouse grab decides who
// receives it.
void SendMouse(QWidget& widget, QEvent::Type type, QPoint position, Qt::MouseButton button,
               Qt::MouseButtons held) {
    QMouseEvent event(type, position, widget.mapToGlobal(position), button, held, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

void MoveTo(QWidget& widget, QPoint position, Qt::MouseButtons held = Qt::NoButton) {
    SendMouse(widget, QEvent::MouseMove, position, Qt::NoButton, held);
}

// By Qt's convention the held buttons describe the situation after the event: a press includes its
// own button, and a release no longer does.
void Press(QWidget& widget, Qt::MouseButton button = Qt::LeftButton) {
    SendMouse(widget, QEvent::MouseButtonPress, kInside, button, button);
}

void Release(QWidget& widget, QPoint position = kInside, Qt::MouseButton button = Qt::LeftButton) {
    SendMouse(widget, QEvent::MouseButtonRelease, position, button, Qt::NoButton);
}

void Hover(CMyButton& button) {
    MoveTo(button, kInside);
}

// Moves in before pressing, as a real pointer does, so the button passes through state 1 on its
// way to 2.
void HoldDown(CMyButton& button) {
    Hover(button);
    Press(button);
}

// The pointer is still inside after the release, so the button ends hovered, in state 1, and not
// at rest.
void HoverAndRelease(CMyButton& button) {
    HoldDown(button);
    Release(button);
}

void Disable(CMyButton& button) {
    button.setEnabled(false);
}

// The button is in the hover state and holds the mouse grab when it is disabled, yet it has to
// look exactly like one disabled at rest.
void DisableWhileHovered(CMyButton& button) {
    Hover(button);
    Disable(button);
}

// The drawing in between makes the button really go through its disabled look; without it the case
// could pass although the look was never left again.
void EnableAgain(CMyButton& button) {
    Disable(button);
    Render(button);
    button.setEnabled(true);
}

void ColourAsStart(CMyButton& button) {
    button.SetBkColor(kCyan);
    button.SetTextColor(kBlack);
    button.SetText("START");
}

void ColourAsStop(CMyButton& button) {
    button.SetBkColor(kRed);
    button.SetTextColor(kBlack);
    button.SetText("STOP");
}

void StartDisabled(CMyButton& button) {
    ColourAsStart(button);
    Disable(button);
}

void BlueCaption(CMyButton& button) {
    button.SetTextColor(kBlue);
}

// The button has been made and drawn by now, so the grey set in SetUp must stay in its caption and
// this new colour must not appear. TearDown puts the application palette back.
void DisableAfterPaletteChange(CMyButton& button) {
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(200, 0, 200));
    QApplication::setPalette(palette);
    Disable(button);
}

// Parameterised cases print and name their tests by their name.
template <class Case>
requires requires(const Case& c) {
    c.name;
}
// GoogleTest finds this by argument-dependent lookup; a case struct would otherwise be printed as
// raw bytes. The constraint keeps the template away from types without a name.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}
// GoogleTest needs these names to be unique within a table and made of letters and digits, so a
// new row has to follow that too.
const auto kCaseName = [](const auto& info) { return std::string(info.param.name); };

// Fixture of all the button tests: a host widget with one subclassed button, captioned "OK", at a
// fixed place and size.
class CMyButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        QPalette palette = m_savedPalette;
        palette.setColor(QPalette::Disabled, QPalette::ButtonText, ToQColor(kGreyText));
        QApplication::setPalette(palette);
        // 140 by 100 pixels: the button covers y from 10 to 49, which leaves room below it for a
        // second widget and a margin to its right that still belongs to the window.
        m_host.resize(kWidth + 20, kHeight * 2 + 20);
        m_button = MakeButton("OK");
    }

    // The palette belongs to the whole application, so a change left behind would reach the tests
    // that run later.
    void TearDown() override { QApplication::setPalette(m_savedPalette); }

    // Glyphs without antialiasing, so that every caption pixel has exactly the caption colour.
    template <class Button> Button* Place(Button* button, const QString& text) {
        QFont font = button->font();
        font.setStyleStrategy(QFont::NoAntialias);
        button->setFont(font);
        // All buttons get the same rectangle, so that two pictures can be compared whole. They
        // overlap on the host, but each is grabbed by itself.
        button->setGeometry(10, 10, kWidth, kHeight);
        button->setText(text);
        return button;
    }

    // As the dialog layer attaches one: window text set first, then subclassed.
    CMyButton* MakeButton(const QString& text) {
        // The host is the parent and deletes the button, so tests may make further ones without
        // keeping track of them.
        CMyButton* button = Place(new CMyButton(&m_host), text);
        button->PreSubclassWindow();
        return button;
    }

    // Needed where keyboard focus, window activation or moves from the window system matter;
    // drawing and directly sent events work without it.
    void ShowHost() {
        m_host.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_host));
    }

    // Read when the fixture is constructed, before SetUp changes anything, so it is the palette to
    // return to.
    QPalette m_savedPalette = QApplication::palette();
    QWidget m_host;
    CMyButton* m_button = nullptr;
};

// What lies inside the frame, the raised edge and the rounded corners.
const QRect kWithinEdges(QPoint(3, 2), QPoint(kWidth - 3, kHeight - 3));

// Colours of the pixels within the edges, with their counts.
std::map<std::string, int> ColoursWithinEdges(const QImage& image) {
    std::map<std::string, int> counts;
    // A QRect made from two points includes both, so x runs from 3 to 117 and y from 2 to 37,
    // which is 115 by 36 pixels.
    for (int y = kWithinEdges.top(); y <= kWithinEdges.bottom(); ++y) {
        for (int x = kWithinEdges.left(); x <= kWithinEdges.right(); ++x)
            ++counts[At(image, x, y)];
    }
    return counts;
}

// The smallest rectangle holding every pixel within the edges that is not the fill.
QRect CaptionBox(const QImage& image, ColorRef fill) {
    // Uniting with a null rectangle yields the other operand, so the origin does not creep into
    // the box. A picture without a caption gives an empty box.
    QRect box;
    for (int y = kWithinEdges.top(); y <= kWithinEdges.bottom(); ++y) {
        for (int x = kWithinEdges.left(); x <= kWithinEdges.right(); ++x) {
            if (At(image, x, y) != Hex(fill))
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

void ExpectOneCentredLine(const QImage& image, const QFont& font) {
    // Valid for a button with the default fill and without focus: the dots of a focus rectangle
    // lie within the edges and would widen the box.
    const QRect box = CaptionBox(image, kDefaultFill);
    ASSERT_FALSE(box.isEmpty());
    EXPECT_LE(box.height(), QFontMetrics(font).height());
    // The box holds the inked pixels and not the line's full height, so letters without descenders
    // sit slightly off the middle; any centre from 17 to 23 is accepted.
    EXPECT_NEAR(box.center().y(), kHeight / 2, 3);
}

// ---- Look in each state

struct LookCase {
    const char* name;
    void (*prepare)(CMyButton&);
    // The number State() must return: 0 at rest, 1 hovered, 2 pressed, 3 disabled.
    int state;
    ColorRef fill;
    // White while hovered, and equal to the fill when disabled, which makes the frame disappear.
    ColorRef frame;
    ColorRef caption;
    bool raisedEdge;
};

void Untouched(CMyButton&) {}

// Disabling replaces the colours of frame and caption but keeps the fill: StartDisabled stays
// cyan, its frame turns cyan too and its caption grey. In Pressed the raised edge is gone while
// fill and frame are those of rest.
const LookCase kLookCases[] = {
    {"Default", Untouched, 0, kDefaultFill, kRestingFrame, kBlack, true},
    {"Start", ColourAsStart, 0, kCyan, kRestingFrame, kBlack, true},
    {"Stop", ColourAsStop, 0, kRed, kRestingFrame, kBlack, true},
    {"CaptionColour", BlueCaption, 0, kDefaultFill, kRestingFrame, kBlue, true},
    {"Hover", Hover, 1, kDefaultFill, kWhite, kBlack, true},
    {"Pressed", HoldDown, 2, kDefaultFill, kRestingFrame, kBlack, false},
    {"Released", HoverAndRelease, 1, kDefaultFill, kWhite, kBlack, true},
    {"Disabled", Disable, 3, kDefaultFill, kDefaultFill, kGreyText, true},
    {"DisabledWhileHovered", DisableWhileHovered, 3, kDefaultFill, kDefaultFill, kGreyText, true},
    {"StartDisabled", StartDisabled, 3, kCyan, kCyan, kGreyText, true},
    {"GreyTextReadOnce", DisableAfterPaletteChange, 3, kDefaultFill, kDefaultFill, kGreyText, true},
    {"EnabledAgain", EnableAgain, 0, kDefaultFill, kRestingFrame, kBlack, true},
};

class CMyButtonLook : public CMyButtonTest, public ::testing::WithParamInterface<LookCase> {};

TEST_P(CMyButtonLook, DrawsFillFrameEdgeAndCaptionOfItsState) {
    const LookCase& c = GetParam();
    Render(*m_button); // the first drawing, as on screen, before any pointer arrives
    c.prepare(*m_button);
    const QImage image = Render(*m_button);

    EXPECT_EQ(m_button->State(), c.state);
    // (6, 6) and (113, 33) lie close to opposite corners, inside the edges and clear of the
    // centred caption.
    EXPECT_EQ(At(image, 6, 6), Hex(c.fill));
    EXPECT_EQ(At(image, kWidth - 7, kHeight - 7), Hex(c.fill));
    // The frame shows on the left and top; the edge's shadow covers it on the right and bottom.
    EXPECT_EQ(At(image, 0, kHeight / 2), Hex(c.frame));
    EXPECT_EQ(At(image, kWidth / 2, 0), Hex(c.frame));
    if (c.raisedEdge) {
        EXPECT_EQ(At(image, 2, kHeight / 2), Hex(kWhite));
        EXPECT_EQ(At(image, kWidth / 2, 1), Hex(kWhite));
        EXPECT_EQ(At(image, kWidth - 1, kHeight / 2), Hex(kShadow));
        EXPECT_EQ(At(image, kWidth / 2, kHeight - 1), Hex(kShadow));
    } else {
        // Without the raised edge the fill shows where the light line was, and the frame is
        // uncovered on the right and bottom as well.
        EXPECT_EQ(At(image, 2, kHeight / 2), Hex(c.fill));
        EXPECT_EQ(At(image, kWidth / 2, 1), Hex(c.fill));
        EXPECT_EQ(At(image, kWidth - 1, kHeight / 2), Hex(c.frame));
        EXPECT_EQ(At(image, kWidth / 2, kHeight - 1), Hex(c.frame));
    }

    // Inside the edges there is only the fill and a caption in exactly the caption colour.
    std::map<std::string, int> colours = ColoursWithinEdges(image);
    // Looking up a colour that does not occur yields 0, so a missing caption fails here. What is
    // left after the two removals is a colour that should not be there; the host is not shown, so
    // no focus dots add one.
    EXPECT_GT(colours[Hex(c.caption)], 20);
    colours.erase(Hex(c.fill));
    colours.erase(Hex(c.caption));
    for (const auto& [colour, count] : colours)
        ADD_FAILURE() << count << " pixels of unexpected colour " << colour;
}

INSTANTIATE_TEST_SUITE_P(States, CMyButtonLook, ::testing::ValuesIn(kLookCases), kCaseName);

TEST_F(CMyButtonTest, CornersAreRounded) {
    const QImage image = Render(*m_button);
    const std::string frame = Hex(kRestingFrame);
    // These points are cut off by the rounding, so they must show neither the frame nor the fill.
    for (const QPoint outside :
         {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(0, kHeight - 1), QPoint(1, kHeight - 1),
          QPoint(0, kHeight - 2), QPoint(kWidth - 1, 0), QPoint(kWidth - 2, 0)}) {
        EXPECT_NE(At(image, outside.x(), outside.y()), frame) << outside.x() << "," << outside.y();
        EXPECT_NE(At(image, outside.x(), outside.y()), Hex(kDefaultFill))
            << outside.x() << "," << outside.y();
    }
    // The frame crosses a corner diagonally, through (2, 0), (1, 1) and (0, 2) at the top left. On
    // the right just (117, 0) is checked, as the shadow lies over the frame farther down that
    // side.
    for (const QPoint onFrame : {QPoint(2, 0), QPoint(1, 1), QPoint(0, 2), QPoint(0, kHeight - 3),
                                 QPoint(1, kHeight - 2), QPoint(kWidth - 3, 0)})
        EXPECT_EQ(At(image, onFrame.x(), onFrame.y()), frame) << onFrame.x() << "," << onFrame.y();
}

TEST_F(CMyButtonTest, LooksLikeAPlainButtonUntilSubclassed) {
    // Both come from Place, because MakeButton would subclass at once. The second comparison gives
    // the first its weight: it shows that the button's own drawing does differ from the plain one.
    QPushButton* plain = Place(new QPushButton(&m_host), "OK");
    CMyButton* button = Place(new CMyButton(&m_host), "OK");
    EXPECT_TRUE(Render(*button) == Render(*plain));
    button->PreSubclassWindow();
    EXPECT_FALSE(Render(*button) == Render(*plain));
}

// ---- Caption

TEST_F(CMyButtonTest, CaptionChangesThroughSetTextOnly) {
    const QImage ok = Render(*m_button);
    // The base class's setText changes the window text but must leave the drawn caption alone.
    static_cast<QPushButton*>(m_button)->setText("Cancel");
    EXPECT_TRUE(Render(*m_button) == ok);

    m_button->SetText("Cancel");
    const QImage cancel = Render(*m_button);
    EXPECT_FALSE(cancel == ok);
    // A new button takes its caption from the window text present when it is subclassed, so both
    // ways must end in the same picture.
    EXPECT_TRUE(cancel == Render(*MakeButton("Cancel")));
}

TEST_F(CMyButtonTest, TooWideCaptionIsCutWithEllipsisOnOneLine) {
    const QString caption = "Measure the insulation resistance";
    const QString shown =
        QFontMetrics(m_button->font()).elidedText(caption, Qt::ElideRight, kWidth);
    // Confirms that the caption really is too wide in the font at hand, as the test would prove
    // nothing otherwise. Qt uses three dots where the font has no ellipsis character.
    ASSERT_TRUE(shown.endsWith(QChar(0x2026)) || shown.endsWith("..."));
    ASSERT_LT(shown.size(), caption.size());

    m_button->SetText(caption.toStdString());
    const QImage image = Render(*m_button);
    EXPECT_TRUE(image == Render(*MakeButton(shown)));
    ExpectOneCentredLine(image, m_button->font());
}

// Line breaks count as spaces, in the drawing and when the caption is cut to fit.
TEST_F(CMyButtonTest, LineBreaksInCaptionStayOnOneLine) {
    // The first caption is short; the second must also be cut, which shows that the breaks are
    // replaced before the width is measured. A lone carriage return counts as a break too.
    for (const char* caption : {"Up\nDown", "Measure the\ninsulation\rresistance"}) {
        m_button->SetText(caption);
        const QImage image = Render(*m_button);
        ExpectOneCentredLine(image, m_button->font());
        const QString spaced = QString(caption).replace('\r', ' ').replace('\n', ' ');
        EXPECT_TRUE(image == Render(*MakeButton(spaced))) << caption;
    }
}

// "&Run" draws as "Run" with the R underlined: no wider, but reaching below the baseline.
TEST_F(CMyButtonTest, AmpersandMarksAMnemonicInsteadOfShowing) {
    m_button->SetText("&Run");
    const QRect withMnemonic = CaptionBox(Render(*m_button), kDefaultFill);
    m_button->SetText("Run");
    const QRect plain = CaptionBox(Render(*m_button), kDefaultFill);
    // A visible ampersand would widen the text by a whole character, far more than these 2 pixels.
    EXPECT_NEAR(withMnemonic.width(), plain.width(), 2);
    // "Run" has no descenders, so ink farther down can only be the underline.
    EXPECT_GT(withMnemonic.bottom(), plain.bottom());
}

// ---- Focus rectangle

struct FocusCase {
    const char* name;
    void (*prepare)(CMyButton&);
    bool focused;
};

const FocusCase kFocusCases[] = {
    {"NormalFocused", Untouched, true}, {"HoverFocused", Hover, true},
    {"PressedFocused", HoldDown, true}, {"NormalUnfocused", Untouched, false},
    {"HoverUnfocused", Hover, false},   {"PressedUnfocused", HoldDown, false},
};

class CMyButtonFocus : public CMyButtonTest, public ::testing::WithParamInterface<FocusCase> {};

TEST_P(CMyButtonFocus, DottedRectangleOnlyWithFocus) {
    const FocusCase& c = GetParam();
    // Gives the focus somewhere else to go in the unfocused cases. It is made before the host is
    // shown, because a child added later would stay hidden.
    QLineEdit* other = new QLineEdit(&m_host);
    other->setGeometry(10, kHeight + 20, kWidth, 20);
    ShowHost();
    c.prepare(*m_button);
    // Focus is assigned after the gesture, since a press may itself move it to the button.
    if (c.focused)
        m_button->setFocus();
    else
        other->setFocus();
    ASSERT_EQ(m_button->hasFocus(), c.focused);

    const QImage image = Render(*m_button);
    // Covers x from 3 to 116 and y from 2 to 37. Its border has 2 * (114 + 36) - 4 = 296 pixels,
    // so 148 dots are expected.
    const QRect focusRect(QPoint(3, 2), QPoint(kWidth - 4, kHeight - 3));
    // A dot is the inverse of the fill under it: 255 - 243 = 12, or "#0c0c0c".
    const std::string inverted = Hex(MakeRgb(255 - 243, 255 - 243, 255 - 243));
    int dots = 0;
    int border = 0;
    for (int y = focusRect.top(); y <= focusRect.bottom(); ++y) {
        for (int x = focusRect.left(); x <= focusRect.right(); ++x) {
            const bool onBorder = y == focusRect.top() || y == focusRect.bottom() ||
                                  x == focusRect.left() || x == focusRect.right();
            if (!onBorder)
                continue;
            // Walking over pixels instead of along the four sides counts each corner once.
            ++border;
            const std::string colour = At(image, x, y);
            if (colour == inverted)
                ++dots;
            else
                EXPECT_EQ(colour, Hex(kDefaultFill)) << x << "," << y;
        }
    }
    EXPECT_EQ(dots, c.focused ? border / 2 : 0);
}

INSTANTIATE_TEST_SUITE_P(States, CMyButtonFocus, ::testing::ValuesIn(kFocusCases), kCaseName);

// ---- Pointer

enum class Action {
    MoveInside,
    MoveInsideHeld,
    MoveOutside,
    Press,
    Release,
    RightPress,
    RightRelease,
    OtherTakesGrab
};

// One action and what must hold right after it. The button is not reset between steps, so each
// expectation depends on those before it.
struct Step {
    Action action;
    int state;
    bool grabbing;
};

TEST_F(CMyButtonTest, PointerDrivesTheStateAndTheGrab) {
    // A release inside leaves the button hovered and still grabbing, and the right button changes
    // nothing; moving out ends both hover and grab. When another widget takes the grab, the state
    // stays 2 for the moment, as the button has received no event. The next move inside brings the
    // grab back, but with state 1 although the left button is reported as held, because the press
    // was lost with the grab.
    const Step steps[] = {
        {Action::MoveInside, 1, true},      {Action::MoveInside, 1, true},
        {Action::Press, 2, true},           {Action::MoveInsideHeld, 2, true},
        {Action::Release, 1, true},         {Action::RightPress, 1, true},
        {Action::RightRelease, 1, true},    {Action::MoveOutside, 0, false},
        {Action::MoveInside, 1, true},      {Action::Press, 2, true},
        {Action::OtherTakesGrab, 2, false}, {Action::MoveInsideHeld, 1, true},
    };
    QWidget* other = new QWidget(&m_host);
    Render(*m_button);
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        switch (steps[i].action) {
        case Action::MoveInside:
            MoveTo(*m_button, kInside);
            break;
        case Action::MoveInsideHeld:
            MoveTo(*m_button, kInside, Qt::LeftButton);
            break;
        case Action::MoveOutside:
            MoveTo(*m_button, kOutside);
            break;
        case Action::Press:
            Press(*m_button);
            break;
        case Action::Release:
            Release(*m_button);
            break;
        case Action::RightPress:
            Press(*m_button, Qt::RightButton);
            break;
        case Action::RightRelease:
            Release(*m_button, kInside, Qt::RightButton);
            break;
        case Action::OtherTakesGrab:
            other->grabMouse();
            break;
        }
        EXPECT_EQ(m_button->State(), steps[i].state) << "step " << i;
        EXPECT_EQ(QWidget::mouseGrabber() == m_button, steps[i].grabbing) << "step " << i;
    }
    // After the last step the button has the grab again, so this matters when that step fails and
    // the other widget still holds it.
    other->releaseMouse();
}

// Moves delivered by the window system: hover needs no button held, and the grab brings the
// button the move that leaves it even when that move lands on another part of the window.
TEST_F(CMyButtonTest, WindowPointerMovesEnterAndLeave) {
    ShowHost();
    Render(*m_button);
    QWindow* window = m_host.windowHandle();
    // In host coordinates the points are (69, 29) and (134, 29). The second is past the button's
    // last column, 129, but still inside the window, which ends at 139.
    const QPoint overButton = m_button->geometry().center();
    const QPoint besideButton(m_button->geometry().right() + 5, overButton.y());

    QTest::mouseMove(window, overButton);
    EXPECT_EQ(m_button->State(), 1);
    EXPECT_EQ(QWidget::mouseGrabber(), m_button);

    QTest::mouseMove(window, besideButton);
    EXPECT_EQ(m_button->State(), 0);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

struct ClickCase {
    const char* name;
    void (*gesture)(CMyButton&);
    // How many clicked signals the whole gesture must produce.
    int clicks;
};

// The button is still held when the pointer leaves, and the release happens outside, which cancels
// the click.
void DragOffAndRelease(CMyButton& button) {
    HoldDown(button);
    MoveTo(button, kOutside, Qt::LeftButton);
    Release(button, kOutside);
}

void RightClick(CMyButton& button) {
    Hover(button);
    Press(button, Qt::RightButton);
    Release(button, kInside, Qt::RightButton);
}

void ClickProgrammatically(CMyButton& button) {
    button.click();
}

const ClickCase kClickCases[] = {
    {"PressAndReleaseInside", HoverAndRelease, 1},
    {"DragOffBeforeRelease", DragOffAndRelease, 0},
    {"RightButton", RightClick, 0},
    {"Programmatic", ClickProgrammatically, 1},
};

class CMyButtonClick : public CMyButtonTest, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(CMyButtonClick, NotifiesClicksLikeAPlainButton) {
    int clicks = 0;
    // Events are sent synchronously, so the counter is final as soon as the gesture returns.
    QObject::connect(m_button, &QPushButton::clicked, [&clicks] { ++clicks; });
    Render(*m_button);
    GetParam().gesture(*m_button);
    EXPECT_EQ(clicks, GetParam().clicks);
}

INSTANTIATE_TEST_SUITE_P(Gestures, CMyButtonClick, ::testing::ValuesIn(kClickCases), kCaseName);

// While it follows the pointer the button holds the application's mouse grab; whenever it can no
// longer take the pointer's events it must give the grab back, or the window stops answering.
struct GrabCase {
    const char* name;
    void (*cause)(CMyButton&, QWidget& host);
    // Expected after one more drawing. It is 0 for a button that was hidden or whose window lost
    // activation, although no move outside was sent.
    int stateWhenDrawn;
};

void DisableButton(CMyButton& button, QWidget&) {
    button.setEnabled(false);
}
// The button is disabled through its parent, without a call on the button itself.
void DisableHost(CMyButton&, QWidget& host) {
    host.setEnabled(false);
}
void HideButton(CMyButton& button, QWidget&) {
    button.hide();
}

// The other window lives until this function returns, which is long enough for the host to lose
// its activation. The button must not take the grab back without a new move.
void ActivateAnotherWindow(CMyButton&, QWidget&) {
    QWidget window;
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

// The handler runs while the button is still processing the release, so that processing must not
// resume the hover or the grab afterwards. The test has already moved the pointer in.
void ClickThatDisables(CMyButton& button, QWidget&) {
    QObject::connect(&button, &QPushButton::clicked, [&button] { button.setEnabled(false); });
    Press(button);
    Release(button);
}

const GrabCase kGrabCases[] = {
    {"Disabled", DisableButton, 3},
    {"WindowDisabled", DisableHost, 3},
    {"Hidden", HideButton, 0},
    {"WindowDeactivated", ActivateAnotherWindow, 0},
    {"ClickHandlerDisables", ClickThatDisables, 3},
};

class CMyButtonGrab : public CMyButtonTest, public ::testing::WithParamInterface<GrabCase> {};

TEST_P(CMyButtonGrab, GivesThePointerBack) {
    ShowHost();
    Render(*m_button);
    MoveTo(*m_button, kInside);
    // Without a grab to begin with, the check after the cause would pass for nothing.
    ASSERT_EQ(QWidget::mouseGrabber(), m_button);

    GetParam().cause(*m_button, m_host);
    // Checked before the next drawing, so the cause itself must have released the grab.
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    Render(*m_button);
    EXPECT_EQ(m_button->State(), GetParam().stateWhenDrawn);
}

INSTANTIATE_TEST_SUITE_P(Causes, CMyButtonGrab, ::testing::ValuesIn(kGrabCases), kCaseName);

} // namespace
