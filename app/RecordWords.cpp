/*
 * Turns the enum values and optional choices of a test record into translated words. The switches
 * pick an English source text by value, an empty optional becomes the text of NotGivenText, and
 * RecordWordText looks the text up in a single translation context. Nothing is stored between
 * calls.
 */
#include "app/RecordWords.h"

#include "history/RecordKeys.h"

#include <QCoreApplication>

namespace {

// The context name is part of the lookup key: under a different name the translations filed for
// RecordWords are not found, and the English text comes back unchanged.
QString RecordWordText(const char* text) {
    return QCoreApplication::translate("RecordWords", text);
}

} // namespace

QString NotGivenText() {
    return RecordWordText("not given");
}

QString KindText(AssetKind kind) {
    switch (kind) {
    case AssetKind::RotatingMachine:
        return RecordWordText("Rotating machine winding");
    case AssetKind::Cable:
        return RecordWordText("Cable");
    case AssetKind::Transformer:
        return RecordWordText("Transformer");
    case AssetKind::Other:
        return RecordWordText("Other");
    }
    // Reached only by a value that none of the cases names, which gives an empty string. With no
    // default label, a compiler can warn when an enumerator is added without its words.
    return {};
}

QString InsulationClassText(std::optional<InsulationClass> insulationClass) {
    // Only the pattern is translated, the key is put in as it is: a key "F" reads "Class F".
    return insulationClass
               ? RecordWordText("Class %1").arg(QString::fromLatin1(KeyOf(*insulationClass)))
               : NotGivenText();
}

QString WindingText(std::optional<WindingType> winding) {
    // An open choice has to leave here, since the switch dereferences the optional.
    if (!winding)
        return NotGivenText();
    switch (*winding) {
    case WindingType::Pre1970OrField:
        return RecordWordText("Made before about 1970, and all field windings");
    case WindingType::FormWoundAc:
        return RecordWordText("Form-wound AC, made after about 1970");
    case WindingType::RandomOrLowVoltage:
        return RecordWordText("Random-wound, and form-wound below 1 kV");
    }
    return {};
}

QString PurposeText(TestPurpose purpose) {
    switch (purpose) {
    case TestPurpose::Commissioning:
        return RecordWordText("Commissioning");
    case TestPurpose::Routine:
        return RecordWordText("Routine");
    case TestPurpose::AfterRepair:
        return RecordWordText("After repair");
    case TestPurpose::Troubleshooting:
        return RecordWordText("Troubleshooting");
    }
    return {};
}

QString VerdictText(Verdict verdict) {
    switch (verdict) {
    case Verdict::Pass:
        return RecordWordText("pass");
    case Verdict::Fail:
        return RecordWordText("fail");
    case Verdict::NotAssessed:
        return RecordWordText("not assessed");
    case Verdict::Incomplete:
        return RecordWordText("incomplete");
    }
    return {};
}

QString EndingText(RunEnding ending) {
    switch (ending) {
    case RunEnding::Stopped:
        return RecordWordText("ended normally");
    case RunEnding::LineLost:
        return RecordWordText("line lost");
    case RunEnding::Interrupted:
        return RecordWordText("interrupted");
    case RunEnding::StopUnconfirmed:
        return RecordWordText("stop not confirmed");
    }
    return {};
}
