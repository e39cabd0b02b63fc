#pragma once
#include "history/HistorySettings.h"
#include "history/HistoryStore.h"
#include "web/ReplyCache.h"

#include <optional>
#include <string>

struct Logins;

// What every route reads from: the history, opened read-only once at the start, the settings
// that decide its comparisons and flags, and where it is (as given: kesto-report opens it too).
struct WebContext {
    HistoryStore& store;
    HistorySettings settings;
    std::string location;
    // With a users file: who has logged in. Without (a loopback address): no one needs to.
    Logins* logins = nullptr;
    // Who made the request being answered, when logins are asked for: the server answers one
    // request at a time, and sets it before each.
    std::optional<std::string> user;
    // The replies over the whole fleet, kept while the history does not change.
    ReplyCache replies;
};
