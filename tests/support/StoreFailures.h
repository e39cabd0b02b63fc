#pragma once
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// Histories that fail, each made for real in a folder of the test's: for the tests that every
// message about a failing history names it (never with a password), and that a history that
// fails never passes for a missing asset or one without tests.

// The asset that the histories which open hold, with one test (number 1).
inline constexpr char kFailingAsset[] = "M7-PUMP";
// The password in an address given with one: it must never be shown.
inline constexpr char kSecret[] = "s3cret";

struct FailingHistory {
    std::string location; // as the engineer gives it
    std::string shown;    // as every message names it
};

struct StoreFailure {
    const char* name;
    FailingHistory (*make)(const std::filesystem::path& folder);
    bool opens; // it opens, and reading the asset or its tests fails
};

const std::vector<StoreFailure>& StoreFailures();

std::string StoreFailureName(const testing::TestParamInfo<StoreFailure>& info);
inline void PrintTo(const StoreFailure& failure, std::ostream* out) {
    *out << failure.name;
}
