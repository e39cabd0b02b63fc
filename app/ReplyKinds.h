#pragma once
#include <cstdint>
#include <string>

// The reply kinds: the index of a command name in a table of 45 long forms followed by their 45
// short forms (kind 45 + n is the short form of kind n). The reply to a query is read according
// to the kind in force when its line ends.
constexpr std::uint8_t kReplyKindNone = 90;
constexpr int kReplyKindCount = 90;

// The command name of a kind, without its leading ':' or '*'.
const char* ReplyKindName(int kind);

// Kind of a command typed by the operator: the text from its second character on, compared whole
// with the table in order; the first equal entry wins, none gives kReplyKindNone.
std::uint8_t ClassifyCommand(const std::string& upperCaseCommand);
