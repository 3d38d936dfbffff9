// Where the self-discovery report goes: the path names a file exactly as the user gave it.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

// Writes the report through write (false when it failed) to path. A regular file, a link to
// one, or a name not yet taken gets a new file in the same folder that is renamed over the
// name, so a link planted there is replaced, never written through; the file is not writable
// by group or others whatever the umask. A character device or a FIFO, also behind a link
// (/dev/stdout), is written straight into. Anything else (a folder, a socket, a dangling link)
// is refused. True only when the whole report was saved.
bool SaveReportFile(const std::string& path, const std::function<bool(std::FILE*)>& write);
