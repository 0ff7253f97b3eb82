/*
 * Guards the three standard descriptors and reports lost output. Write errors of the demo are
 * remembered in DemoOutputError across calls and told by DemoOutputWritten at the end, while
 * StandardOutputWritten checks stdout on the spot.
 */
#include "frontend/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

void KeepStandardStreamsTaken() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        // Asking for the descriptor's flags fails with EBADF only when it is closed; an open one
        // is left alone.
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // open takes the lowest free descriptor, which is this one: the lower ones are taken.
        int null = open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        if (null >= 0 && null != fd) close(null);
    }
}

namespace {
int DemoOutputError = 0;  // the first failed write of the demo's output, or 0

void TellWriteError(const char* program, int error) {
    if (error != 0)
        std::fprintf(stderr, "%s: write error: %s\n", program, std::strerror(error));
    else
        std::fprintf(stderr, "%s: write error\n", program);
}
}  // namespace

bool StandardOutputWritten(const char* program) {
    errno = 0;
    bool flushed = std::fflush(stdout) == 0;
    int error = errno;
    if (flushed && !std::ferror(stdout)) return true;
    // If the flush succeeded but the stream's error flag is set, an earlier write failed and its
    // errno is gone, so no reason is given.
    TellWriteError(program, flushed ? 0 : error);
    return false;
}

void WriteDemoOutput(std::FILE* stream, std::string_view text) {
    errno = 0;
    std::fwrite(text.data(), 1, text.size(), stream);
    // EIO stands in when errno was left at 0, since 0 here means that nothing failed.
    if (std::fflush(stream) != 0 && !DemoOutputError) DemoOutputError = errno ? errno : EIO;
}

bool DemoOutputWritten(const char* program) {
    if (!DemoOutputError) return true;
    TellWriteError(program, DemoOutputError);
    return false;
}
