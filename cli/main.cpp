// dizaruvad-cli: plays runs into .sim files, reports and exports them, and analyses the machine.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>
#include <streambuf>
#include <string>
#include <vector>

#include "cli/CliCommands.h"
#include "platform/TemporaryFile.h"

namespace {

// The output could not be written (a full disk, a failing device): the command may have done its
// work, but its user did not get all of it.
constexpr int kOutputFailed = 1;

// A buffered stream onto standard output that keeps the first write error, which buffered
// writes would otherwise report late, with a vaguer errno, or not at all. After an error the
// rest of the output is dropped.
class StandardOutputBuffer : public std::streambuf
{
public:
    StandardOutputBuffer() { setp(buffer_, buffer_ + sizeof buffer_); }

    // 0, or the errno of the first write that failed.
    int error() const { return error_; }

protected:
    int_type overflow(int_type c) override
    {
        if (sync() != 0)
            return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }

    int sync() override
    {
        const char* data = pbase();
        std::size_t size = static_cast<std::size_t>(pptr() - pbase());
        setp(buffer_, buffer_ + sizeof buffer_);
        while (size > 0 && error_ == 0) {
            const ssize_t written = ::write(STDOUT_FILENO, data, size);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0) {
                error_ = written < 0 ? errno : EIO;
                break;
            }
            data += written;
            size -= static_cast<std::size_t>(written);
        }
        return error_ == 0 ? 0 : -1;
    }

private:
    char buffer_[1 << 16];
    int error_ = 0;
};

} // namespace

int main(int argc, char** argv)
{
    // An interrupted run leaves no half-written temporary file behind.
    removeTemporaryFilesOnInterrupt();
    // A file size limit fails the write with EFBIG, reported like a full disk, instead of
    // ending the process mid-write.
    std::signal(SIGXFSZ, SIG_IGN);

    StandardOutputBuffer buffer;
    std::ostream out(&buffer);
    // Someone watching a terminal sees each file's name as soon as it is written.
    if (::isatty(STDOUT_FILENO))
        out.setf(std::ios::unitbuf);
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const int code = runCli(arguments, out, std::cerr);
    out.flush();
    if (const int error = buffer.error()) {
        std::cerr << "dizaruvad-cli: cannot write to standard output: " << std::strerror(error) << '\n';
        return code != kCliOk ? code : kOutputFailed;
    }
    return code;
}
