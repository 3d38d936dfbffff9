// Where the self-discovery report goes: the path names a file exactly as the user gave it.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

namespace framework {

// Writes the report through write (false when it failed) to path. A path that leads to the
// program's own standard output or error (the same open file: /dev/stdout, /proc/self/fd/1, or
// the file or pipe it was redirected to) is written into that descriptor and never renamed over.
// Otherwise a link on the way is followed only when root or the running user owns it. A regular
// file, a link to one, another user's link, or a name not yet taken gets a new file in the same
// folder that is renamed over the name, so a planted link is replaced, never written through;
// the file is not writable by group or others whatever the umask. A character device or a FIFO,
// also behind a link of root or the running user, is written straight into. Anything else (a
// folder, a socket, a dangling link, another user's link on the way) is refused. True only when
// the whole report was saved.
bool SaveReportFile(const std::string& path, const std::function<bool(std::FILE*)>& write);

}  // namespace framework
