#include "engine/DefaultFileNames.h"

#include "engine/Format.h"

#include <algorithm>

namespace {

// A part taken from the instrument's replies is cut to this many bytes, so that a default name
// stays within the 255 bytes a file name may have: three parts, two separators and the time
// stamp take at most 213. What instruments send is far shorter and keeps its names unchanged.
constexpr std::size_t kMostPartBytes = 64;

std::string NamePart(const std::string& text) {
    std::size_t end = std::min(text.size(), kMostPartBytes);
    // Never in the middle of a character: back to the first byte of the one cut.
    if (end < text.size())
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            --end;
    return text.substr(0, end);
}

} // namespace

std::string TimeStampSuffix(const LocalTime& time, const std::string& extension) {
    return Format("_%02d%02d%02d_%02d%02d%02d", time.year - 2000, time.month, time.day, time.hour,
                  time.minute, time.second) +
           extension;
}

std::string RecordFileName(const std::string& speed, const std::string& voltage,
                           const std::string& deviceId, const LocalTime& time) {
    return NamePart(speed) + "_" + NamePart(voltage) + "_" + NamePart(deviceId) +
           TimeStampSuffix(time, ".txt");
}

std::string BackupFileName(const std::string& deviceId, const LocalTime& time) {
    return NamePart(deviceId) + TimeStampSuffix(time, ".dat");
}
