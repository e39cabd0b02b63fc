#pragma once
#include "engine/RunRecord.h"

#include <tuple>

// A record's fields as one tuple, so that a test compares two records field by field.
inline auto Fields(const RunRecord& r) {
    return std::tie(r.number, r.seconds, r.wallMs, r.ohms, r.text, r.volts, r.gap);
}
