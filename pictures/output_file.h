// One output of the capture tool, written so that nothing the tool did not create is removed or
// truncated. A regular file is written to a temporary file beside it, which is renamed over it
// only once it is complete and on disk: a failed run leaves an earlier file of that name whole.
// Anything else (a device, a pipe, standard output named "-") is written directly and never
// removed.
#pragma once

#include <csignal>
#include <cstddef>
#include <string>

class OutputFile {
  public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();  // discards an output that was not finished

    // Checks that `path` may be written and opens it (for a regular file, makes the temporary
    // file). False, with the reason in Error(), when it cannot be.
    bool Open(const std::string& path);
    bool IsOpen() const { return fd_ >= 0; }

    // Writes all of `data`. The first failure is kept and every later write fails too.
    bool Write(const void* data, size_t size);
    // Flushes the output to disk and puts a regular file in place. False on failure, when the
    // temporary file is removed.
    bool Finish();
    // Closes the output; of a regular file only the temporary file is removed.
    void Discard();

    const std::string& Path() const { return path_; }
    const std::string& Error() const { return error_; }
    bool Failed() const { return !error_.empty(); }
    // What the output ends up as: the resolved path of a regular file, "-" for standard output,
    // empty for a device or a pipe.
    const std::string& Target() const { return target_; }
    // True when both write into one stream that a reader would see them mixed in: the same
    // regular file, pipe, socket or terminal, however each was named (-, /dev/stdout,
    // /proc/self/fd/1, a link). The null device, which keeps nothing, is no such stream.
    bool SameStream(const OutputFile& other) const;
    // True when both replace one regular file: the same place, or two hard links of one file,
    // of which the first to be put in place would break the link and the other keep the old.
    bool SameFile(const OutputFile& other) const;

    // The signals that would end the process, held back while a temporary file is made and
    // recorded. A front end catches those it does not find ignored with RemoveTemporariesThenEnd.
    static constexpr int EndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM,   SIGPIPE, SIGALRM,
                                            SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF};
    // A signal handler: removes the temporary files of every open output, then lets the signal
    // take its course, as it would have without the handler.
    static void RemoveTemporariesThenEnd(int signal);
    // Removes the temporary files of every open output now, for a run that stops at once.
    static void RemoveTemporaries();

  private:
    bool Fail(int error);
    bool Identify();

    std::string path_, target_, temporary_, error_;
    int fd_ = -1;
    int slot_ = -1;  // in the table of temporary files that the signal handler removes
    // What is written into, as the file system knows it; device 0 when unknown.
    unsigned long device_ = 0, inode_ = 0;
    // The regular file that is replaced, when there is one; device 0 when none.
    unsigned long replacedDevice_ = 0, replacedInode_ = 0;
    bool discards_ = false;  // a device that keeps nothing written to it: null, zero, full
};
