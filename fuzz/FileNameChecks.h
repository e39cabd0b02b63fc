#pragma once
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

// The default file names and the writing of a data file, without the window, from what the
// instrument sends. An input is:
//   bytes 0-5: the time of saving (years from 2000, month, day, hour, minute, second)
//   then three lines ended by LF: the replies read back as the Speed and Voltage settings and
//   the identity reply, each read as the controller reads a reply;
//   then the Test panel's text.
// Both default names are made; the record name's file is written in `directory` with the text,
// read back and removed. Returns what went wrong, or an empty text.
std::string CheckFileNameInput(std::span<const std::uint8_t> input,
                               const std::filesystem::path& directory);
