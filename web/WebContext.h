#pragma once
#include "history/HistorySettings.h"
#include "history/HistoryStore.h"
#include "web/ReplyCache.h"

#include <optional>
#include <string>

struct Logins;

// What every worker thread shares, read only once the server has started but for the reply
// cache and the logins, which guard their own state: the settings that decide the history's
// comparisons and flags, where the history is (as given: kesto-report opens it too), who has
// logged in, and the replies over the whole fleet. One cache for all: the fleet page is made
// once per change of the history, not once per worker.
struct WebShared {
    HistorySettings settings;
    std::string location;
    // With a users file: who has logged in. Without (a loopback address): no one needs to.
    Logins* logins = nullptr;
    ReplyCache replies;
    // What pages call the history (--title, or HistoryTitle()): its location stays with the
    // operator, on standard error.
    std::string title;
};

// What a route reads while it answers one request: the shared state, the history as the
// worker thread answering it opened it (a Qt SQL connection belongs to the thread that opened
// it), and what is the request's own.
struct WebContext {
    HistoryStore& store;
    const HistorySettings& settings;
    const std::string& location;
    const std::string& title; // what pages call the history
    ReplyCache& replies;
    // Who made the request, when logins are asked for.
    std::optional<std::string> user;
    // HEAD: only the headers are sent, so that what takes long to make (a report) is not made.
    bool headOnly = false;
};
