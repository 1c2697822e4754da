// Writing a file so that readers see either the old file or the whole new one: the bytes go to a
// temporary file beside the target, which is renamed over it only once complete and closed.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>

// Calls write with a stream onto the temporary file, then puts the file in place. A symbolic link
// is written through; a target that is not a regular file (a pipe, a terminal, /dev/stdout) is
// written in place, as nothing can be renamed over it. On any failure the temporary file is
// removed, the target is left as it was, and AnalysisFileError names the path and the reason.
// An exception from write is passed on after the same clean-up.
void writeFileAtomically(const std::string& path, const std::function<void(std::ostream&)>& write);
