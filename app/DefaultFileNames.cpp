/*
 * Joins given texts with a shared time stamp suffix to make record and backup file names.
 */
#include "app/DefaultFileNames.h"

#include "app/Format.h"

// Fields are padded to two digits: 2025-03-04 10:15:07 with ".txt" gives _250304_101507.txt, so
// names with the same start sort by time.
std::string TimeStampSuffix(const framework::LocalTime& time, const std::string& extension) {
    return Format("_%02d%02d%02d_%02d%02d%02d", time.year - 2000, time.month, time.day, time.hour,
                  time.minute, time.second) +
           extension;
}

std::string RecordFileName(const std::string& speed, const std::string& voltage,
                           const std::string& deviceId, const framework::LocalTime& time) {
    return speed + "_" + voltage + "_" + deviceId + TimeStampSuffix(time, ".txt");
}

std::string BackupFileName(const std::string& deviceId, const framework::LocalTime& time) {
    return deviceId + TimeStampSuffix(time, ".dat");
}
