/*
 * Ties a folder to an object's lifetime, so anything using path() must be done before the object
 * goes.
 */
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include <stdlib.h>

// A fresh directory under the system temp dir, removed with everything in it.
class TempDir {
public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kesto-test-XXXXXX").string();
        // Replaces the X's in place with a unique ending, so pattern then holds the real name.
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a temp dir");
        m_path = pattern;
    }
    ~TempDir() {
        // Keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};
