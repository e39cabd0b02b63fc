/*
 * Checks the conversion of line ends between stored text and displayed text, and of file filters
 * into the toolkit's form. The caller owns the pendingCr flag and passes it along with consecutive
 * pieces.
 */
#include "framework/TextCodec.h"
#include "framework/Services.h"

#include <gtest/gtest.h>

namespace {

using framework::FromDisplayLines;
using framework::ToDisplayLines;

TEST(TextCodec, EveryKindOfLineEndIsOneBreak) {
    bool pendingCr = false;
    EXPECT_EQ(ToDisplayLines("a\r\nb\rc\nd", pendingCr), QStringLiteral("a\nb\nc\nd"));
    EXPECT_FALSE(pendingCr);
}

TEST(TextCodec, CrLfSplitAcrossPiecesShowsAsOneBreak) {
    bool pendingCr = false;
    QString shown = ToDisplayLines("line\r", pendingCr);
    EXPECT_TRUE(pendingCr);
    // The flag records that the last piece ended in CR, so this leading LF completes that break
    // and adds none.
    shown += ToDisplayLines("\nnext\r\n", pendingCr);
    bool wholeCr = false;
    EXPECT_EQ(shown, ToDisplayLines("line\r\nnext\r\n", wholeCr));
}

TEST(TextCodec, CollectedBreaksBecomeCrLfAndUtf8Survives) {
    EXPECT_EQ(FromDisplayLines(QStringLiteral("串口\nMΩ\n")), "串口\r\nMΩ\r\n");
}

TEST(TextCodec, FileFilterBecomesToolkitFilter) {
    EXPECT_EQ(framework::ToToolkitFilter("Txt Files(*.txt)|*.txt||"), "Txt Files(*.txt) (*.txt)");
    EXPECT_EQ(framework::ToToolkitFilter("Data Files(*.dat)|*.dat||"), "Data Files(*.dat) (*.dat)");
    // Names and patterns alternate between the bars.
    EXPECT_EQ(framework::ToToolkitFilter("A|*.a;*.b|B|*.c||"), "A (*.a *.b);;B (*.c)");
}

} // namespace
