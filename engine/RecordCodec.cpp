/*
 * Turns result rows into bytes and back by prediction: each row is written as its differences from
 * what the running State expects. Encode and Decode make the same changes to that State in
 * matching order, so a row can be decoded only after all rows before it, starting from an equal
 * State. A lead number always comes first, and the optional parts follow in one fixed order that
 * both methods share. Texts that do not pack go to a list held by the codec itself, outside State,
 * so decoding needs the codec object that encoded them.
 */
#include "engine/RecordCodec.h"

#include <charconv>
#include <cmath>

namespace {

// A row starts with one number: the time's residual (see TimeSteps), how the wall clock moved,
// and whether flags follow. Without flags the row is a reading like the one before it.
constexpr int kWallCodeBits = 2;
// The time residual sits above the wall code and the flag bit. A residual of 1 (2 in zigzag form)
// with kWallOneMore and no flags gives 2 << 3 | 1 << 1 = 18.
constexpr int kLeadBits = kWallCodeBits + 1;
constexpr std::uint64_t kHasFlags = 1;

// The wall clock moved as far as the monotonic one, give or take a millisecond it rounds off;
// anything else is stored in full.
enum WallCode : std::uint64_t { kWallAsExpected, kWallOneMore, kWallOneLess, kWallStored };

// The flags: the gap, and how each field is stored when not in its usual way.
enum OhmsForm : std::uint64_t { kOhmsFromText, kOhmsStored };
// kTextOtherDigits has to stay 0, like kOhmsFromText: a missing flags number is decoded as 0 and
// must mean the usual forms.
enum TextForm : std::uint64_t { kTextOtherDigits, kTextNewShape, kTextListed };
// The fields must not overlap: gap in bits 0-1, resistance in bit 2, text in bits 3-4, then three
// single bits. A new text shape with a changed voltage gives 1 << 3 | 1 << 6 = 72.
constexpr int kGapShift = 0;  // 2 bits
constexpr int kOhmsShift = 2; // 1 bit
constexpr int kTextShift = 3; // 2 bits
constexpr std::uint64_t kNumberJumps = 1u << 5;
constexpr std::uint64_t kVoltsChange = 1u << 6;
constexpr std::uint64_t kSecondsStored = 1u << 7;
constexpr std::uint64_t kTwoBits = 3;

// The shape byte of a packed text.
constexpr std::uint8_t kDecimalsMask = 0x1F;
constexpr std::uint8_t kNegative = 0x20;
constexpr std::uint8_t kLowercase = 0x40;

// The resistance a value text gives: a positive, finite number, as the recorder takes it.
std::optional<double> OhmsFromText(const std::string& text) {
    // Encode and Decode both call this, so they must agree to the last bit; a changed parse would
    // alter the resistance of rows already encoded. The whole text has to be consumed: "12X" gives
    // nothing, not 12.
    double ohms = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), ohms);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(ohms) ||
        !(ohms > 0))
        return std::nullopt;
    return ohms;
}

// Milliseconds in `nanoseconds`, rounded to the nearest.
std::int64_t RoundedMs(std::int64_t nanoseconds) {
    constexpr std::int64_t kNanosecondsPerMs = 1'000'000;
    // Division truncates toward zero and the remainder keeps the sign, so halves round away from
    // zero on both sides: 1,500,000 gives 2 and -1,500,000 gives -2.
    std::int64_t ms = nanoseconds / kNanosecondsPerMs;
    const std::int64_t rest = nanoseconds % kNanosecondsPerMs;
    if (rest >= kNanosecondsPerMs / 2)
        ++ms;
    else if (rest <= -kNanosecondsPerMs / 2)
        --ms;
    return ms;
}

std::uint64_t WallCodeOf(std::int64_t residual) {
    switch (residual) {
    case 0:
        return kWallAsExpected;
    case 1:
        return kWallOneMore;
    case -1:
        return kWallOneLess;
    default:
        return kWallStored;
    }
}

// The decimals have to stay below 32, or they would spill into the sign bit. Three decimals on a
// negative value give 0x23.
std::uint8_t ShapeByte(const PackedValueText& text) {
    return static_cast<std::uint8_t>(text.decimals | (text.negative ? kNegative : 0) |
                                     (text.lowercase ? kLowercase : 0));
}

} // namespace

std::uint32_t RecordCodec::ListedText(const std::string& text) {
    // The size is taken before the insertion, so a new text gets the very position push_back gives
    // it below. A repeated text keeps its first index and the list does not grow.
    const auto [entry, added] =
        m_listedIndex.try_emplace(text, static_cast<std::uint32_t>(m_listed.size()));
    if (added)
        m_listed.push_back(text);
    return entry->second;
}

void RecordCodec::Encode(const RunRecord& record, State& state, ByteStore& bytes) {
    // A time with no exact nanosecond count is written as a double. The residual and elapsed then
    // stay 0 and state.time does not advance, just as in Decode.
    const std::optional<std::int64_t> nanoseconds = ExactNanoseconds(record.seconds);
    std::int64_t timeResidual = 0;
    std::int64_t elapsed = 0; // since the row before, for the wall clock
    if (nanoseconds) {
        // The residual is taken before Advance moves the prediction on to this row.
        timeResidual = state.time.Residual(*nanoseconds);
        elapsed = state.time.Advance(*nanoseconds);
    }
    // After a wall clock of 1000 and 500,400,000 ns elapsed, 1500 is expected; a row at 1501
    // leaves a residual of 1 and needs no number of its own.
    const std::uint64_t expectedWall =
        state.wallMs + static_cast<std::uint64_t>(RoundedMs(elapsed));
    const auto wallResidual =
        static_cast<std::int64_t>(static_cast<std::uint64_t>(record.wallMs) - expectedWall);
    const std::uint64_t wallCode = WallCodeOf(wallResidual);
    // The true wall clock is kept, not the expected one, so rounding differences do not add up
    // from row to row.
    state.wallMs = static_cast<std::uint64_t>(record.wallMs);

    const std::optional<PackedValueText> packed = PackValueText(record.text);
    // The first packed text of a run has nothing to compare with and is written with its shape.
    const std::uint64_t textForm = !packed                                        ? kTextListed
                                   : state.text && packed->SameShape(*state.text) ? kTextOtherDigits
                                                                                  : kTextNewShape;
    const bool ohmsFromText = SameBits(record.ohms, OhmsFromText(record.text));
    // Widened before subtracting, so that no pair of int values overflows. Record 8 after 7 gives
    // 0, record 10 after 7 gives 2.
    const std::int64_t numberJump = std::int64_t{record.number} - state.number - 1;
    const bool voltsChange = !SameBits(record.volts, state.volts);

    std::uint64_t flags = static_cast<std::uint64_t>(record.gap) << kGapShift |
                          (ohmsFromText ? kOhmsFromText : kOhmsStored) << kOhmsShift |
                          textForm << kTextShift;
    if (numberJump != 0)
        flags |= kNumberJumps;
    if (voltsChange)
        flags |= kVoltsChange;
    if (!nanoseconds)
        flags |= kSecondsStored;

    // From here on the order of writes is the format: Decode reads the parts in this same
    // sequence, and an optional part is present only if the lead or the flags say so.
    PutUnsigned(bytes, ZigZag(timeResidual) << kLeadBits | wallCode << 1 | (flags ? kHasFlags : 0));
    if (flags)
        PutUnsigned(bytes, flags);
    if (wallCode == kWallStored)
        PutSigned(bytes, wallResidual);
    if (numberJump != 0)
        PutSigned(bytes, numberJump);
    state.number = record.number;
    if (!nanoseconds)
        PutDouble(bytes, record.seconds);
    if (voltsChange)
        PutOptionalNumber(bytes, record.volts);
    state.volts = record.volts;
    switch (textForm) {
    case kTextOtherDigits:
        // The difference may be negative: digits 1230 after 1234 are written as -4. This form is
        // chosen only when state.text holds a value, so the dereference has one.
        PutSigned(bytes, static_cast<std::int64_t>(packed->digits - state.text->digits));
        state.text = packed;
        break;
    case kTextNewShape:
        bytes.push_back(ShapeByte(*packed));
        PutSigned(bytes, packed->exponent);
        PutUnsigned(bytes, packed->digits);
        state.text = packed;
        break;
    default:
        // state.text is left alone, so the next text that packs is compared with the last one that
        // did.
        PutUnsigned(bytes, ListedText(record.text));
        break;
    }
    if (!ohmsFromText)
        PutOptionalNumber(bytes, record.ohms);
}

RunRecord RecordCodec::Decode(State& state, ByteReader& reader) const {
    RunRecord record;
    const std::uint64_t lead = reader.Unsigned();
    // Without the flag bit no second number was written; reading one would take bytes of the next
    // part or row.
    const std::uint64_t flags = (lead & kHasFlags) != 0 ? reader.Unsigned() : 0;
    const std::uint64_t wallCode = lead >> 1 & kTwoBits;
    std::int64_t elapsed = 0;
    if ((flags & kSecondsStored) == 0) {
        const std::int64_t nanoseconds = state.time.TimeOf(UnZigZag(lead >> kLeadBits));
        record.seconds = SecondsOf(nanoseconds);
        elapsed = state.time.Advance(nanoseconds);
    }
    std::int64_t wallResidual = 0;
    switch (wallCode) {
    case kWallOneMore:
        wallResidual = 1;
        break;
    case kWallOneLess:
        wallResidual = -1;
        break;
    case kWallStored:
        wallResidual = reader.Signed();
        break;
    default:
        break;
    }
    // In unsigned arithmetic, as the encoder took the residual: a wall clock that jumps by
    // anything at all comes back, and no sum can overflow.
    state.wallMs +=
        static_cast<std::uint64_t>(RoundedMs(elapsed)) + static_cast<std::uint64_t>(wallResidual);
    record.wallMs = static_cast<std::int64_t>(state.wallMs);

    record.gap = static_cast<RecordGap>(flags >> kGapShift & kTwoBits);
    const std::int64_t numberJump = (flags & kNumberJumps) != 0 ? reader.Signed() : 0;
    // Summed in 64 bits and narrowed only at the end, as the jump itself may be wider than an int.
    state.number = static_cast<int>(std::int64_t{state.number} + 1 + numberJump);
    record.number = state.number;
    if ((flags & kSecondsStored) != 0)
        record.seconds = reader.Double();
    if ((flags & kVoltsChange) != 0)
        state.volts = TakeOptionalNumber(reader);
    record.volts = state.volts;
    switch (flags >> kTextShift & kTwoBits) {
    case kTextOtherDigits:
        // Unsigned addition undoes the encoder's subtraction even for a negative difference: 1234
        // plus -4 is 1230 again.
        state.text->digits += static_cast<std::uint64_t>(reader.Signed());
        record.text = UnpackValueText(*state.text);
        break;
    case kTextNewShape: {
        PackedValueText packed;
        const std::uint8_t shape = reader.Byte();
        packed.decimals = shape & kDecimalsMask;
        packed.negative = (shape & kNegative) != 0;
        packed.lowercase = (shape & kLowercase) != 0;
        packed.exponent = static_cast<int>(reader.Signed());
        packed.digits = reader.Unsigned();
        state.text = packed;
        record.text = UnpackValueText(packed);
        break;
    }
    default:
        record.text = m_listed[reader.Unsigned()];
        break;
    }
    // Has to follow the text, which is either parsed again here or stands before the stored number
    // in the bytes.
    record.ohms = (flags >> kOhmsShift & 1) == kOhmsFromText ? OhmsFromText(record.text)
                                                             : TakeOptionalNumber(reader);
    return record;
}
