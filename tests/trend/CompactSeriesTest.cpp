// The run data kept compactly: every record and voltage sample comes back exactly as it was
// added, whether it fits the short forms or not, by index, by walking, after many appends and
// after a copy.
#include "engine/PackedValueText.h"
#include "engine/RunData.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t kSummerMs = 1625303107000; // 2021-07-03 09:05:07 UTC
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
const std::optional<double> kNoVolts;
const std::optional<double> kNoOhms;

// Doubles compared bit for bit: a store that turned -0.0 into 0.0 would change "-0.000".
::testing::AssertionResult SameBits(const std::optional<double>& got,
                                    const std::optional<double>& want) {
    // Two empty values count as the same. Comparing bits also lets a NaN match itself, which ==
    // would never do.
    if (got.has_value() == want.has_value() &&
        (!got || std::bit_cast<std::uint64_t>(*got) == std::bit_cast<std::uint64_t>(*want)))
        return ::testing::AssertionSuccess();
    const auto show = [](const std::optional<double>& value) {
        char text[64] = "none";
        // 17 significant digits tell any two different finite doubles apart, so a failure never
        // prints the same number twice for them.
        if (value)
            std::snprintf(text, sizeof text, "%.17g", *value);
        return std::string(text);
    };
    return ::testing::AssertionFailure() << show(got) << " for " << show(want);
}

// Checks with EXPECT, so that one failure still lets the other fields be reported. Ohms and text
// are compared separately because neither follows from the other: one case has 1.5e9 ohms with an
// empty text.
void ExpectSame(const RunRecord& got, const RunRecord& want) {
    EXPECT_EQ(got.number, want.number);
    EXPECT_TRUE(SameBits(got.seconds, want.seconds)) << "seconds";
    EXPECT_EQ(got.wallMs, want.wallMs);
    EXPECT_TRUE(SameBits(got.ohms, want.ohms)) << "ohms";
    EXPECT_EQ(got.text, want.text);
    EXPECT_TRUE(SameBits(got.volts, want.volts)) << "volts";
    EXPECT_EQ(got.gap, want.gap);
}

void ExpectSame(const VoltageSample& got, const VoltageSample& want) {
    EXPECT_TRUE(SameBits(got.seconds, want.seconds)) << "seconds";
    EXPECT_TRUE(SameBits(got.volts, want.volts)) << "volts";
}

// Every way of reading a series gives back `want`: by index, walking from the start, walking
// from each index, and the ends.
template <class Series, class Value>
void ExpectHolds(const Series& series, const std::vector<Value>& want) {
    // A wrong size ends the function here, since the loops below take want.size() as the limit for
    // both.
    ASSERT_EQ(series.size(), want.size());
    ASSERT_EQ(series.empty(), want.empty());
    std::size_t index = 0;
    for (const Value& value : series) {
        SCOPED_TRACE("walked to " + std::to_string(index));
        // Stops a walk that runs past its end before want is read out of range.
        ASSERT_LT(index, want.size());
        ExpectSame(value, want[index++]);
    }
    // Catches a walk that ends too early, which the loop itself would let pass.
    EXPECT_EQ(index, want.size());
    for (std::size_t n = 0; n < want.size(); ++n) {
        SCOPED_TRACE("at " + std::to_string(n));
        ExpectSame(series[n], want[n]);
        // An iterator begun in the middle must give its own value and also go on from there, so
        // one step to n + 1 is checked as well.
        auto from = series.From(n);
        ExpectSame(*from, want[n]);
        if (n + 1 < want.size())
            ExpectSame(*++from, want[n + 1]);
    }
    // An empty series has no first or last value to ask for.
    if (!want.empty()) {
        ExpectSame(series.front(), want.front());
        ExpectSame(series.back(), want.back());
    }
}

// A reading as the recorder makes it: ohms read from the text.
RunRecord Reading(int number, double seconds, const char* text,
                  std::optional<double> volts = 500.0) {
    // The wall clock follows seconds, cut to whole milliseconds: 600.123456789 gives kSummerMs +
    // 600123. The cast needs a finite value that fits 64 bits, so records with NaN or infinite
    // seconds have to be written out field by field. strtod skips leading blanks and stops at the
    // first character it cannot use, so " 1.00E+09" and "1.0E+09 " both still give ohms.
    return {number,
            seconds,
            kSummerMs + static_cast<std::int64_t>(seconds * 1000),
            std::strtod(text, nullptr),
            text,
            volts,
            RecordGap::None};
}

RunRecord Unreadable(int number, double seconds, const std::string& text) {
    // The text is kept though no ohms go with it. It is a std::string, not a pointer, so that a
    // text with a zero byte inside keeps its full length of 8.
    return {number,
            seconds,
            kSummerMs + static_cast<std::int64_t>(seconds * 1000),
            kNoOhms,
            text,
            500.0,
            RecordGap::Unreadable};
}

// A lost reading still takes its place in the series, with number, time and volts but an empty
// text.
RunRecord Lost(int number, double seconds) {
    return {number,         seconds, kSummerMs + static_cast<std::int64_t>(seconds * 1000),
            kNoOhms,        "",      500.0,
            RecordGap::Lost};
}

struct RecordCase {
    const char* name;
    std::vector<RunRecord> records;
};

const RecordCase kRecordCases[] = {
    {"ReadingsASecondApart",
     {Reading(1, 1, "2.500E+09"), Reading(2, 2, "2.512E+09"), Reading(3, 3, "2.498E+09"),
      Reading(4, 4, "2.498E+09")}},
    {"ExponentEdges",
     {Reading(1, 1, "9.999E+09"), Reading(2, 2, "1.000E+10"), Reading(3, 3, "9.999E-01"),
      Reading(4, 4, "1.000E+00"), Reading(5, 5, "5.0E+100"), Reading(6, 6, "1.0E-05"),
      Reading(7, 7, "1E+09"), Reading(8, 8, "1.23456789012345678E+00"),
      Reading(9, 9, "1.234567890123456789E+00"), Unreadable(10, 10, "0.000E+00"),
      Reading(11, 11, "9.9E+307"), Unreadable(12, 12, "1.0E+400"), Reading(13, 13, "2.5E-320")}},
    {"TextsKeptAsTheyCame",
     {Unreadable(1, 1, "OVER"), Reading(2, 2, " 1.00E+09"), Reading(3, 3, "1.23e+09"),
      Reading(4, 4, "1.2345678E+12"), Reading(5, 5, "+1.0E+09"), Reading(6, 6, "1.E+09"),
      Reading(7, 7, "1.0E+009"), Reading(8, 8, "1.0E-00"), Reading(9, 9, "1.0E+09 "),
      Unreadable(10, 10, "OVER"), Unreadable(11, 11, "UNDER"), Unreadable(12, 12, "1,5E+09"),
      Reading(13, 13, "1.00E+09"), Unreadable(14, 14, std::string("1.0\0E+09", 8)),
      Unreadable(15, 15, "12.3E+09"), Unreadable(16, 16, "-")}},
    {"Gaps",
     {Reading(1, 1, "3.000E+09"),
      Lost(2, 2),
      Unreadable(3, 3, "OVER"),
      Lost(4, 4),
      Reading(5, 5, "3.001E+09"),
      {6, 6, kSummerMs + 6000, kNoOhms, "3.002E+09", 500.0, RecordGap::Unreadable}}},
    {"NumbersNotInSequence",
     {Reading(3, 1, "1.0E+09"), Reading(4, 2, "1.0E+09"), Reading(9, 3, "1.0E+09"),
      Reading(8, 4, "1.0E+09"), Reading(INT_MAX, 5, "1.0E+09"), Reading(INT_MIN, 6, "1.0E+09"),
      Reading(0, 7, "1.0E+09"), Reading(-5, 8, "1.0E+09"), Reading(-4, 9, "1.0E+09")}},
    {"TimesThatJump",
     {Reading(1, 0, "1.0E+09"),
      Reading(2, 1, "1.0E+09"),
      Reading(3, 0.5, "1.0E+09"),
      Reading(4, 86400 * 30, "1.0E+09"),
      Reading(5, 1e-9, "1.0E+09"),
      Reading(6, -3, "1.0E+09"),
      Reading(7, 0.1 + 0.2, "1.0E+09"),
      Reading(8, 1e12, "1.0E+09"),
      Reading(9, 2e12, "1.0E+09"),
      Reading(10, 600.123456789, "1.0E+09"),
      {11, -0.0, kSummerMs, 1e9, "1.0E+09", 500.0, RecordGap::None},
      {12, kNaN, kSummerMs, 1e9, "1.0E+09", 500.0, RecordGap::None},
      {13, kInfinity, kSummerMs, 1e9, "1.0E+09", 500.0, RecordGap::None},
      Reading(14, 14, "1.0E+09"),
      Reading(15, -9.9e7, "1.0E+09"),
      Reading(16, 9.9e7, "1.0E+09"),
      Reading(17, -9.9e7, "1.0E+09"),
      Reading(18, 1.5e8, "1.0E+09"),
      Reading(19, 19, "1.0E+09")}},
    {"WallClockThatJumps",
     {{1, 1, kSummerMs, 1e9, "1.0E+09", {}, RecordGap::None},
      {2, 2, kSummerMs + 1001, 1e9, "1.0E+09", {}, RecordGap::None},
      {3, 3, kSummerMs + 1999, 1e9, "1.0E+09", {}, RecordGap::None},
      {4, 4, kSummerMs - 3'600'000, 1e9, "1.0E+09", {}, RecordGap::None},
      {5, 5, 0, 1e9, "1.0E+09", {}, RecordGap::None},
      {6, 6, -1, 1e9, "1.0E+09", {}, RecordGap::None},
      {7, 7, INT64_MAX, 1e9, "1.0E+09", {}, RecordGap::None},
      {8, 8, INT64_MIN, 1e9, "1.0E+09", {}, RecordGap::None},
      {9, 9, kSummerMs, 1e9, "1.0E+09", {}, RecordGap::None}}},
    {"VoltsThatChange",
     {Reading(1, 1, "1.0E+09", kNoVolts), Reading(2, 2, "1.0E+09", 500.0),
      Reading(3, 3, "1.0E+09", 500.0), Reading(4, 4, "1.0E+09", static_cast<float>(124.8)),
      Reading(5, 5, "1.0E+09", 499.9), Reading(6, 6, "1.0E+09", 1e300),
      Reading(7, 7, "1.0E+09", kNoVolts), Reading(8, 8, "1.0E+09", -0.0),
      Reading(9, 9, "1.0E+09", 0.0), Reading(10, 10, "1.0E+09", -1000.5),
      Reading(11, 11, "1.0E+09", kNaN), Reading(12, 12, "1.0E+09", 1.0 / 3),
      Reading(13, 13, "1.0E+09", 1e17)}},
    {"NegativeAndHugeValues",
     {Unreadable(1, 1, "-1.000E+09"),
      Reading(2, 2, "9.999E+99"),
      Unreadable(3, 3, "-0.0E+00"),
      {4, 4, kSummerMs, -1.0, "-1.0E+00", 500.0, RecordGap::None},
      {5, 5, kSummerMs, 5e-324, "", 500.0, RecordGap::None},
      {6, 6, kSummerMs, kInfinity, "OVER", 500.0, RecordGap::None},
      {7, 7, kSummerMs, 1.5e9, "", 500.0, RecordGap::None},
      {8, 8, kSummerMs, 1.2345678901234567e9, "1.2E+09", 500.0, RecordGap::Lost},
      {9, 9, kSummerMs, kNaN, "1.2E+09", 500.0, RecordGap::None}}},
};

class RecordRoundTrip : public ::testing::TestWithParam<RecordCase> {};

TEST_P(RecordRoundTrip, GivesBackEveryRecordExactly) {
    RunRecords series;
    // All records are appended before the first is read, so an early one must also survive what
    // the later ones bring.
    for (const RunRecord& record : GetParam().records)
        series.push_back(record);
    ExpectHolds(series, GetParam().records);
}

// The case name ends the test's name, as in
// Cases/RecordRoundTrip.GivesBackEveryRecordExactly/Gaps. GoogleTest takes only letters, digits
// and underscores there, and each name once.
INSTANTIATE_TEST_SUITE_P(Cases, RecordRoundTrip, ::testing::ValuesIn(kRecordCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct SampleCase {
    const char* name;
    std::vector<VoltageSample> samples;
};

// Times such as 0.6 and 1.6 have no exact binary form, so even the steady row needs the very bits
// back and not just a time close by. The other rows go backwards, below zero, and through -0.0,
// NaN and infinity.
const SampleCase kSampleCases[] = {
    {"SteadyEverySecond", {{0.6, 500}, {1.6, 500}, {2.6, 500}, {3.6, 500.1}}},
    {"TimesThatJump",
     {{0.6, 500},
      {0.5, 500},
      {1e6, 500},
      {-2, 500},
      {1e12, 500},
      {-0.0, 500},
      {kNaN, 500},
      {3.6, 500}}},
    {"VoltsThatChange",
     {{1, 0},
      {2, -0.0},
      {3, static_cast<float>(124.8)},
      {4, 1e300},
      {5, kNaN},
      {6, -250.5},
      {7, 1.0 / 3},
      {8, kInfinity}}},
};

class SampleRoundTrip : public ::testing::TestWithParam<SampleCase> {};

TEST_P(SampleRoundTrip, GivesBackEverySampleExactly) {
    VoltageSamples series;
    for (const VoltageSample& sample : GetParam().samples)
        series.push_back(sample);
    // ExpectHolds serves both kinds of series, as the value type picks the overload of ExpectSame.
    ExpectHolds(series, GetParam().samples);
}

INSTANTIATE_TEST_SUITE_P(Cases, SampleRoundTrip, ::testing::ValuesIn(kSampleCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CompactSeries, EmptyHoldsNothing) {
    const RunRecords series;
    EXPECT_TRUE(series.empty());
    EXPECT_EQ(series.size(), 0u);
    // The ends must meet, so that a range-for over an empty series makes no pass.
    EXPECT_TRUE(series.begin() == series.end());
}

// A long run as the clocks give it: nanoseconds of a clock that keeps time with a few ms of
// jitter, readings that drift and change exponent, and now and then a gap, a voltage change, a
// skipped number, a clock step or a text that does not pack.
std::vector<RunRecord> LongRun(std::size_t count) {
    // The fixed seed gives the same run each time with one standard library; the distributions may
    // give other values with another. Adding, dropping or moving a draw changes every value after
    // it.
    std::mt19937_64 random(20210703);
    const auto chance = [&](int percent) {
        // Both limits are included, so 0 to 99 makes chance(1) hold for one draw in a hundred on
        // average.
        return std::uniform_int_distribution<int>(0, 99)(random) < percent;
    };
    std::vector<RunRecord> records;
    records.reserve(count);
    // Time is summed in whole nanoseconds, so that no rounding error builds up over the run.
    std::int64_t nanoseconds = 0;
    std::int64_t wallOffsetMs = kSummerMs;
    int number = 0;
    double volts = 500;
    double ohms = 1e9;
    for (std::size_t n = 0; n < count; ++n) {
        nanoseconds += 1'000'000'000 +
                       std::uniform_int_distribution<std::int64_t>(-3'000'000, 3'000'000)(random);
        // A clock step of up to two hours either way, which stays in force for the records that
        // follow.
        if (chance(1))
            wallOffsetMs +=
                std::uniform_int_distribution<std::int64_t>(-7'200'000, 7'200'000)(random);
        // The odd step lies between -3 and 5, so numbers can repeat or go back as well as skip.
        number += chance(1) ? std::uniform_int_distribution<int>(-3, 5)(random) : 1;
        if (chance(2))
            volts = std::uniform_int_distribution<int>(0, 10'000)(random) / 10.0;
        // The logarithm grows by 0.001 a record on average, so 100'000 records multiply the value
        // by about e^100 and take it from 1e9 to around 1e52, through many exponents.
        ohms *= std::exp(std::normal_distribution<double>(0.001, 0.01)(random));
        RunRecord record;
        record.number = number;
        // The count stays far below 2^53, so the conversion is exact and the division gives the
        // double nearest to that nanosecond.
        record.seconds = static_cast<double>(nanoseconds) / 1e9;
        record.wallMs = wallOffsetMs + nanoseconds / 1'000'000;
        // The float form lasts for one record only, as volts itself is unchanged: 500 gives about
        // 500.04999 here and 500 again in the next.
        record.volts = chance(1) ? std::optional<double>(static_cast<float>(volts + 0.05)) : volts;
        // One draw from 200 gives a record at most one of these oddities: 0 writes two decimals
        // and a small e, 1 makes it unreadable, 2 loses it and 3 shifts its time.
        const int odd = std::uniform_int_distribution<int>(0, 199)(random);
        char text[32];
        std::snprintf(text, sizeof text, odd == 0 ? "%.2e" : "%.3E", ohms);
        record.text = odd == 1 ? "OVER" : odd == 2 ? "" : text;
        record.gap = odd == 1   ? RecordGap::Unreadable
                     : odd == 2 ? RecordGap::Lost
                                : RecordGap::None;
        // Ohms come from the rounded text and not from the running value, so the two agree:
        // 2.5123e9 is written 2.512E+09 and kept as 2.512e9.
        if (record.gap == RecordGap::None)
            record.ohms = std::strtod(text, nullptr);
        // Near 100'000 s neighbouring doubles are about 1.5e-11 apart, so adding 1e-10 still
        // changes the value.
        if (odd == 3)
            record.seconds += 1e-10; // a time off the nanosecond grid
        records.push_back(record);
    }
    return records;
}

TEST(CompactSeries, HundredThousandRecordsReadBackInAnyOrder) {
    const std::vector<RunRecord> want = LongRun(100'000);
    RunRecords series;
    for (std::size_t n = 0; n < want.size(); ++n) {
        series.push_back(want[n]);
        // The last record is what the progress line and the writer of new records read.
        if (n % 997 == 0)
            ExpectSame(series.back(), want[n]);
    }
    ASSERT_EQ(series.size(), want.size());
    std::size_t index = 0;
    for (const RunRecord& record : series) {
        ExpectSame(record, want[index++]);
        // Ends at the first difference instead of reporting up to 100'000 of them. HasFailure also
        // counts failures from the appends above, and after one of those the walk stops at its
        // first record. The index has already moved on, hence the - 1.
        if (::testing::Test::HasFailure())
            FAIL() << "walked to " << index - 1;
    }
    std::mt19937 random(7);
    for (int n = 0; n < 2'000; ++n) {
        // The upper limit is included, so it has to be the last index and not the size.
        const std::size_t at =
            std::uniform_int_distribution<std::size_t>(0, want.size() - 1)(random);
        ExpectSame(series[at], want[at]);
        if (::testing::Test::HasFailure())
            FAIL() << "at " << at;
    }
    // Block edges, where the index starts decoding.
    for (const std::size_t at : {std::size_t{0}, std::size_t{63}, std::size_t{64}, std::size_t{65},
                                 std::size_t{127}, std::size_t{128}, want.size() - 1}) {
        // The last record lies in a block that is only half full: 100'000 is 1562 times 64 and 32
        // more.
        SCOPED_TRACE(at);
        ExpectSame(series[at], want[at]);
        ExpectSame(*series.From(at), want[at]);
    }
}

TEST(CompactSeries, ACopyReadsAndGrowsLikeTheOriginal) {
    const std::vector<RunRecord> want = LongRun(1'000);
    RunRecords original;
    for (std::size_t n = 0; n < 500; ++n)
        original.push_back(want[n]);
    // Copied at 500 records, which is 7 times 64 and 52 more, so both series go on from the middle
    // of a block. They then grow in turn, and storage shared between them would receive every
    // later record twice.
    RunRecords copy = original;
    for (std::size_t n = 500; n < want.size(); ++n) {
        original.push_back(want[n]);
        copy.push_back(want[n]);
    }
    ExpectHolds(copy, want);
    ExpectHolds(original, want);
}

TEST(CompactSeries, ManySamplesReadBackInAnyOrder) {
    std::mt19937_64 random(5);
    std::vector<VoltageSample> want;
    std::int64_t nanoseconds = 600'000'000;
    for (int n = 0; n < 10'000; ++n) {
        nanoseconds += 1'000'000'000 +
                       std::uniform_int_distribution<std::int64_t>(-5'000'000, 5'000'000)(random);
        const double volts = 500 + std::uniform_int_distribution<int>(-2, 2)(random) / 10.0;
        // Every third sample can differ from 500 by up to 0.2 in steps of a tenth, so the voltage
        // keeps leaving its steady value and coming back.
        want.push_back({static_cast<double>(nanoseconds) / 1e9, n % 3 == 0 ? volts : 500.0});
    }
    VoltageSamples series;
    for (const VoltageSample& sample : want)
        series.push_back(sample);
    ExpectHolds(series, want);
}

struct PackCase {
    const char* text;
    bool packs;
};

// The rows that pack have one digit before the point, a signed exponent of at least two digits and
// no needless zero in it. "1.0E-00" does not pack, since an exponent of 0 cannot keep its minus
// sign, and neither does a leading plus. 18 significant digits still pack, as in
// "1.23456789012345678E+00", and 19 do not.
const PackCase kPackCases[] = {
    {"1.234E+09", true},
    {"9.999E-01", true},
    {"-1.000E+09", true},
    {"1.23e+09", true},
    {"1E+09", true},
    {"5.0E+100", true},
    {"0.000E+00", true},
    {"1.0E-05", true},
    {"1.2345678E+12", true},
    {"1.23456789012345678E+00", true},
    {"1.234567890123456789E+00", false},
    {"OVER", false},
    {" 1.00E+09", false},
    {"+1.0E+09", false},
    {"1.E+09", false},
    {"1.0E+009", false},
    {"1.0E-00", false},
    {"1.0E+09 ", false},
    {"12.3E+09", false},
    {"1.0E9", false},
    {"1.0E+", false},
    {"", false},
    {"-", false},
    {"1.0e+09x", false},
    {"1.0E+10000", false},
};

TEST(PackedValueText, PacksOnlyTextsThatComeBackTheSame) {
    for (const PackCase& c : kPackCases) {
        SCOPED_TRACE(c.text);
        const std::optional<PackedValueText> packed = PackValueText(c.text);
        // Ends the test at the first row decided wrongly, so later rows are not tried.
        ASSERT_EQ(packed.has_value(), c.packs);
        if (packed) {
            EXPECT_EQ(UnpackValueText(*packed), c.text);
        }
    }
    const std::optional<PackedValueText> packed = PackValueText("-4.070E-12");
    ASSERT_TRUE(packed);
    // The digits are taken without the point, and decimals keeps the last zero, which 4.07 would
    // lose. The exponent stays as written, so the value is -4070 times 10^(-12 - 3).
    EXPECT_EQ(packed->digits, 4070u);
    EXPECT_EQ(packed->exponent, -12);
    EXPECT_EQ(packed->decimals, 3);
    EXPECT_TRUE(packed->negative);
    EXPECT_FALSE(packed->lowercase);
}

} // namespace
