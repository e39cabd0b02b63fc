/*
 * Translates the record's choices to the words they are written as, and back. Each enum has one
 * table, and both directions search that same table, so a word written by KeyOf() reads back as
 * the value it came from. The lists of words at the end are separate literals, not built from the
 * tables, so a changed table needs its list changed by hand.
 */
#include "history/RecordKeys.h"

#include <array>
#include <utility>

namespace {

// The size is part of the type and must match the entries: more entries than N do not compile,
// while fewer leave trailing pairs with an empty key, which FromKey() would then match to empty
// text.
template <typename Choice, std::size_t N>
using KeyTable = std::array<std::pair<Choice, std::string_view>, N>;

constexpr KeyTable<AssetKind, 4> kKinds = {{{AssetKind::RotatingMachine, "rotating-machine"},
                                            {AssetKind::Cable, "cable"},
                                            {AssetKind::Transformer, "transformer"},
                                            {AssetKind::Other, "other"}}};
constexpr KeyTable<InsulationClass, 4> kClasses = {{{InsulationClass::A, "A"},
                                                    {InsulationClass::B, "B"},
                                                    {InsulationClass::F, "F"},
                                                    {InsulationClass::H, "H"}}};
constexpr KeyTable<WindingType, 3> kWindings = {
    {{WindingType::Pre1970OrField, "pre-1970"},
     {WindingType::FormWoundAc, "form-wound"},
     {WindingType::RandomOrLowVoltage, "random-wound"}}};
constexpr KeyTable<TestPurpose, 4> kPurposes = {
    {{TestPurpose::Commissioning, "commissioning"},
     {TestPurpose::Routine, "routine"},
     {TestPurpose::AfterRepair, "after-repair"},
     {TestPurpose::Troubleshooting, "troubleshooting"}}};
constexpr KeyTable<RunEnding, 4> kEndings = {{{RunEnding::Stopped, "stopped"},
                                              {RunEnding::LineLost, "line-lost"},
                                              {RunEnding::Interrupted, "interrupted"},
                                              {RunEnding::StopUnconfirmed, "stop-unconfirmed"}}};
constexpr KeyTable<Verdict, 4> kVerdicts = {{{Verdict::Pass, "pass"},
                                             {Verdict::Fail, "fail"},
                                             {Verdict::NotAssessed, "not-assessed"},
                                             {Verdict::Incomplete, "incomplete"}}};

// A value without an entry gives an empty view, so a new enumerator needs its row here before it
// is written anywhere. The views point at string literals and stay valid for the whole program.
template <typename Choice, std::size_t N>
std::string_view Key(const KeyTable<Choice, N>& table, Choice choice) {
    for (const auto& [value, key] : table)
        if (value == choice)
            return key;
    return {};
}

// The match is exact, case included: "A" gives InsulationClass::A, "a" gives nothing. The caller
// decides what an unknown word means, as no default is put in its place.
template <typename Choice, std::size_t N>
std::optional<Choice> FromKey(const KeyTable<Choice, N>& table, std::string_view text) {
    for (const auto& [value, key] : table)
        if (key == text)
            return value;
    return std::nullopt;
}

} // namespace

std::string_view KeyOf(AssetKind kind) {
    return Key(kKinds, kind);
}
std::string_view KeyOf(InsulationClass insulationClass) {
    return Key(kClasses, insulationClass);
}
std::string_view KeyOf(WindingType winding) {
    return Key(kWindings, winding);
}
std::string_view KeyOf(TestPurpose purpose) {
    return Key(kPurposes, purpose);
}
std::string_view KeyOf(RunEnding ending) {
    return Key(kEndings, ending);
}
std::string_view KeyOf(Verdict verdict) {
    return Key(kVerdicts, verdict);
}

// The readers need a name each, unlike the KeyOf() overloads: they all take the same argument
// type, and C++ cannot overload on the return type alone.
std::optional<AssetKind> AssetKindFromKey(std::string_view key) {
    return FromKey(kKinds, key);
}
std::optional<InsulationClass> InsulationClassFromKey(std::string_view key) {
    return FromKey(kClasses, key);
}
std::optional<WindingType> WindingTypeFromKey(std::string_view key) {
    return FromKey(kWindings, key);
}
std::optional<TestPurpose> TestPurposeFromKey(std::string_view key) {
    return FromKey(kPurposes, key);
}
std::optional<RunEnding> RunEndingFromKey(std::string_view key) {
    return FromKey(kEndings, key);
}
std::optional<Verdict> VerdictFromKey(std::string_view key) {
    return FromKey(kVerdicts, key);
}

// Same words and same order as kKinds; a kind added there has to be added here too, or it is
// accepted but not listed.
std::string_view AssetKindKeys() {
    return "rotating-machine, cable, transformer, other";
}
std::string_view InsulationClassKeys() {
    return "A, B, F, H";
}
std::string_view WindingTypeKeys() {
    return "pre-1970, form-wound, random-wound";
}
std::string_view TestPurposeKeys() {
    return "commissioning, routine, after-repair, troubleshooting";
}
