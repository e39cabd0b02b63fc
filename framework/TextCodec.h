#pragma once
#include <QString>
#include <string>

namespace framework {

// The controller keeps text as bytes; widgets take QString. The bytes are UTF-8.
QString ToQString(const std::string& bytes);
std::string FromQString(const QString& text);

// What a multi-line box shows for the controller's text: CR LF, and a lone CR or LF, each make
// one line break. `pendingCr` carries a CR that ended the previous piece, so that text appended
// in pieces shows exactly as the whole would.
QString ToDisplayLines(const std::string& bytes, bool& pendingCr);

// What the controller keeps for a multi-line box's text: every line break becomes CR LF.
std::string FromDisplayLines(const QString& text);

} // namespace framework
