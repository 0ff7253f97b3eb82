// The standard streams as both programs keep them: a stream that was closed at the start is
// taken, so that no file opened later lands there, and using it still fails as on a closed one.
#include "frontend/standard_streams.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

// What went wrong in the child, as bits of its exit status.
constexpr int StillFree = 1;   // << 2 * fd: the stream's descriptor is free after all
constexpr int Usable = 2;      // << 2 * fd: reading or writing it works, or fails otherwise
constexpr int FileTook = 64;   // a file opened afterwards got a standard stream's descriptor
constexpr int NotChild = 128;  // the child did not end by itself

// In a child process: the streams `closed` are closed, KeepStandardStreamsTaken is called, and
// each closed stream is tried as the program would use it.
int ProblemsWithClosed(const std::vector<int>& closed) {
    pid_t child = fork();
    if (child == 0) {
        for (int fd : closed) close(fd);
        KeepStandardStreamsTaken();
        int problems = 0;
        for (int fd : closed) {
            if (fcntl(fd, F_GETFD) == -1) problems |= StillFree << 2 * fd;
            char byte = 'x';
            errno = 0;
            ssize_t used = fd == STDIN_FILENO ? read(fd, &byte, 1) : write(fd, &byte, 1);
            if (used != -1 || errno != EBADF) problems |= Usable << 2 * fd;
        }
        int file = open("/dev/null", O_RDWR);
        if (file >= 0 && file <= STDERR_FILENO) problems |= FileTook;
        _exit(problems);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return NotChild;
    return WEXITSTATUS(status);
}

std::string Told(int problems) {
    std::string text;
    const char* names[] = {"standard input", "standard output", "standard error"};
    for (int fd = 0; fd <= 2; ++fd) {
        if (problems & StillFree << 2 * fd) text += std::string(names[fd]) + " is still free; ";
        if (problems & Usable << 2 * fd) text += std::string(names[fd]) + " is not as closed; ";
    }
    if (problems & FileTook) text += "a file took a standard stream's place; ";
    if (problems & NotChild) text += "the child did not exit; ";
    return text;
}

TEST(StandardStreams, AClosedStreamIsTakenAndStillFailsAsClosed) {
    const std::vector<std::vector<int>> cases = {{0}, {1}, {2}, {0, 1}, {1, 2}, {0, 2}, {0, 1, 2}};
    for (const std::vector<int>& closed : cases) {
        std::string which;
        for (int fd : closed) which += std::to_string(fd) + " ";
        EXPECT_EQ(Told(ProblemsWithClosed(closed)), "") << "closed: " << which;
    }
}

}  // namespace
