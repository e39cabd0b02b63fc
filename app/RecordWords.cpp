#include "app/RecordWords.h"

#include "history/RecordKeys.h"

#include <QCoreApplication>

namespace {

QString Tr(const char* text) {
    return QCoreApplication::translate("RecordWords", text);
}

} // namespace

QString NotGivenText() {
    return Tr("not given");
}

QString KindText(AssetKind kind) {
    switch (kind) {
    case AssetKind::RotatingMachine:
        return Tr("Rotating machine winding");
    case AssetKind::Cable:
        return Tr("Cable");
    case AssetKind::Transformer:
        return Tr("Transformer");
    case AssetKind::Other:
        return Tr("Other");
    }
    return {};
}

QString InsulationClassText(std::optional<InsulationClass> insulationClass) {
    return insulationClass ? Tr("Class %1").arg(QString::fromLatin1(KeyOf(*insulationClass)))
                           : NotGivenText();
}

QString WindingText(std::optional<WindingType> winding) {
    if (!winding)
        return NotGivenText();
    switch (*winding) {
    case WindingType::Pre1970OrField:
        return Tr("Made before about 1970, and all field windings");
    case WindingType::FormWoundAc:
        return Tr("Form-wound AC, made after about 1970");
    case WindingType::RandomOrLowVoltage:
        return Tr("Random-wound, and form-wound below 1 kV");
    }
    return {};
}

QString PurposeText(TestPurpose purpose) {
    switch (purpose) {
    case TestPurpose::Commissioning:
        return Tr("Commissioning");
    case TestPurpose::Routine:
        return Tr("Routine");
    case TestPurpose::AfterRepair:
        return Tr("After repair");
    case TestPurpose::Troubleshooting:
        return Tr("Troubleshooting");
    }
    return {};
}

QString VerdictText(Verdict verdict) {
    switch (verdict) {
    case Verdict::Pass:
        return Tr("pass");
    case Verdict::Fail:
        return Tr("fail");
    case Verdict::NotAssessed:
        return Tr("not assessed");
    }
    return {};
}

QString EndingText(RunEnding ending) {
    switch (ending) {
    case RunEnding::Stopped:
        return Tr("ended normally");
    case RunEnding::LineLost:
        return Tr("line lost");
    case RunEnding::Interrupted:
        return Tr("interrupted");
    case RunEnding::StopUnconfirmed:
        return Tr("stop not confirmed");
    }
    return {};
}
