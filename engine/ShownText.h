#pragma once
#include <optional>
#include <string_view>

// Texts of a file or a command line that are put before the operator as they stand (prompts,
// point labels): a control character or a bidirectional override would move the cursor, hide
// text or show it in another order than it was written.

// What makes a UTF-8 text unfit to be shown ("a control character", "a bidirectional
// override"), or nothing when it is fit: C0 controls but tab (and a line feed where
// `lineFeeds`), DEL, C1 controls, U+202A..U+202E and U+2066..U+2069.
std::optional<const char*> UnfitToShow(std::string_view utf8, bool lineFeeds = false);
