#pragma once
#include <string>
#include <string_view>

// Makes `bytes` the whole content of the file at `path` without ever losing the old content: the
// bytes go to a new file beside it and reach the disk, and only then does the new file take the
// old one's place, keeping its mode. False when any step fails; the file is then as it was.
// A symbolic link is followed, and the file it leads to is replaced, not the link. A character
// device or a pipe is written directly; any other kind of file is refused. On false, errno
// says why, for the message.
bool ReplaceFileContents(const std::string& path, std::string_view bytes);
