#pragma once
#include "engine/LocalTime.h"

#include <string>

// "_yymmdd_hhmmss" and the extension (".txt", ".dat"): the time of saving, in every default name.
std::string TimeStampSuffix(const LocalTime& time, const std::string& extension);

// The test record file: speed, voltage and instrument, then the time stamp.
std::string RecordFileName(const std::string& speed, const std::string& voltage,
                           const std::string& deviceId, const LocalTime& time);

// The settings backup file: the instrument, then the time stamp.
std::string BackupFileName(const std::string& deviceId, const LocalTime& time);
