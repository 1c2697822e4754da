// Temporary files that neither an exception nor an interrupting signal may leave behind.
#pragma once

#include <string>

// Owns the name of a temporary file the caller has just created: the destructor removes the file
// unless release() was called (after it took its final name). While it lives, the interrupt
// handlers of removeTemporaryFilesOnInterrupt() remove it too.
class TemporaryFile
{
public:
    explicit TemporaryFile(std::string path);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::string& path() const { return path_; }
    // The file is no longer temporary (renamed into place, or removed by the caller).
    void release();

private:
    std::string path_;
    int slot_; // index in the table the signal handlers read, -1 when not listed there
    bool released_ = false;
};

// Installs handlers for every signal that ends the process by default and may reach it from
// outside (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGXCPU, SIGUSR1 and the like, not the
// program's own faults such as SIGSEGV) that remove every live TemporaryFile and then end the
// process by the same signal, as it would have ended without them, so that a shell sees
// 128 + the signal. A signal the process ignores (nohup, a background job) stays ignored, and one
// it already handles keeps its handler. For programs that a signal may end mid-write, such as
// the command line and the window; call once, early in main().
void removeTemporaryFilesOnInterrupt();

// Whether the handler of removeTemporaryFilesOnInterrupt() is the one a signal now reaches.
bool removesTemporaryFilesOn(int signalNumber);
