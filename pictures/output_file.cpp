#include "pictures/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace {

// The temporary files being written, where a signal handler can reach them without allocating.
constexpr int Slots = 16;
char Temporaries[Slots][PATH_MAX];
volatile sig_atomic_t InUse[Slots];

int TakeSlot(const std::string& path) {
    if (path.size() >= PATH_MAX) return -1;
    for (int i = 0; i < Slots; ++i)
        if (!InUse[i]) {
            std::memcpy(Temporaries[i], path.c_str(), path.size() + 1);
            InUse[i] = 1;
            return i;
        }
    return -1;
}

void FreeSlot(int& slot) {
    if (slot >= 0) InUse[slot] = 0;
    slot = -1;
}

// Holds those signals back while a temporary file is made and recorded: the file exists as soon
// as the system call that creates it ends, before the table knows of it.
class SignalsHeld {
  public:
    SignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (int signal : OutputFile::EndingSignals) sigaddset(&held, signal);
        sigprocmask(SIG_BLOCK, &held, &before_);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }

  private:
    sigset_t before_;
};

void RemoveAll() {
    for (int i = 0; i < Slots; ++i)
        if (InUse[i]) unlink(Temporaries[i]);
}

mode_t Umask() {
    static const mode_t mask = [] {
        mode_t m = umask(0);
        umask(m);
        return m;
    }();
    return mask;
}

// Follows a chain of symbolic links to the path they end at, which need not exist yet. False
// (with errno) for a loop or an unreadable link.
bool FollowLinks(std::string& path) {
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        std::string link(size_t(st.st_size > 0 ? st.st_size : PATH_MAX), '\0');
        ssize_t length = readlink(path.c_str(), link.data(), link.size());
        if (length < 0) return false;
        link.resize(size_t(length));
        size_t slash = path.rfind('/');
        path =
            link[0] == '/' || slash == std::string::npos ? link : path.substr(0, slash + 1) + link;
    }
    errno = ELOOP;
    return false;
}

}  // namespace

void OutputFile::RemoveTemporariesThenEnd(int signal) {
    RemoveAll();
    // The signal is held until the handler returns; then it ends the process as it would have.
    // (Not reset on entry: a second one arriving before it is held would end the process at once,
    // with the files still there.)
    std::signal(signal, SIG_DFL);
    raise(signal);
}

OutputFile::~OutputFile() {
    Discard();
}

bool OutputFile::Fail(int error) {
    if (error_.empty()) error_ = std::strerror(error);
    return false;
}

bool OutputFile::Open(const std::string& path) {
    Discard();
    path_ = path;
    error_.clear();
    temporary_.clear();
    target_.clear();
    replacedDevice_ = replacedInode_ = 0;
    if (path.empty()) return Fail(ENOENT);
    if (path == "-") {
        target_ = "-";
        fd_ = STDOUT_FILENO;
        return Identify();
    }

    struct stat st;
    bool exists = stat(path.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) return Fail(errno);
    if (exists && S_ISDIR(st.st_mode)) return Fail(EISDIR);
    if (exists && !S_ISREG(st.st_mode)) {
        // A device, a pipe (/dev/stdout among them): written as it is, never truncated.
        target_.clear();
        fd_ = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        return fd_ >= 0 ? Identify() : Fail(errno);
    }
    // The file standard output already goes to (/dev/stdout, or the same name) is written
    // through it, so that a shell's >> still appends and nothing earlier is replaced.
    struct stat out;
    if (exists && fstat(STDOUT_FILENO, &out) == 0 && out.st_dev == st.st_dev &&
        out.st_ino == st.st_ino) {
        target_ = "-";
        fd_ = STDOUT_FILENO;
        return Identify();
    }
    // The file itself is replaced, not a symbolic link to it; a link to nothing yet is
    // followed to where the file is to be.
    std::string resolved = path;
    char real[PATH_MAX];
    if (exists && !realpath(path.c_str(), real)) return Fail(errno);
    if (exists) resolved = real;
    if (!exists && !FollowLinks(resolved)) return Fail(errno);
    if (!exists && resolved.back() == '/') return Fail(EISDIR);
    // Even root does not replace a file that is marked read-only.
    if (exists && !(st.st_mode & 0222)) return Fail(EACCES);
    if (exists && access(resolved.c_str(), W_OK) != 0) return Fail(errno);

    size_t slash = resolved.rfind('/');
    std::string folder = slash == std::string::npos ? "."
                         : slash == 0               ? "/"
                                                    : resolved.substr(0, slash);
    std::string name = slash == std::string::npos ? resolved : resolved.substr(slash + 1);
    if (!realpath(folder.c_str(), real)) return Fail(errno);
    folder = real;
    if (folder.back() != '/') folder += '/';
    target_ = folder + name;
    if (exists) replacedDevice_ = st.st_dev, replacedInode_ = st.st_ino;

    std::string pattern =
        folder + (name.size() + 8 <= NAME_MAX ? "." + name : ".cube-capture") + ".XXXXXX";
    if (pattern.size() >= PATH_MAX) return Fail(ENAMETOOLONG);
    {
        SignalsHeld held;
        fd_ = mkostemp(pattern.data(), O_CLOEXEC);
        if (fd_ < 0) return Fail(errno);
        temporary_ = pattern;
        slot_ = TakeSlot(temporary_);
    }
    // The new file gets the permissions of the one it replaces, or those the umask allows.
    if (exists) {
        if (geteuid() == 0 && fchown(fd_, st.st_uid, st.st_gid) != 0) {
            // Root keeps the old owner where the file system allows; else the file is root's.
        }
        fchmod(fd_, st.st_mode & 0777);
    } else {
        fchmod(fd_, 0666 & ~Umask());
    }
    return Identify();
}

bool OutputFile::Identify() {
    device_ = inode_ = 0;
    discards_ = false;
    struct stat st;
    // A closed standard output, say, is found by the first write.
    if (fstat(fd_, &st) != 0) return true;
    device_ = st.st_dev;
    inode_ = st.st_ino;
    // Of the memory devices only null (1, 3), zero (1, 5) and full (1, 7); the others, the
    // kernel's log and the random generators among them, keep what they are given.
    bool memory = S_ISCHR(st.st_mode) && major(st.st_rdev) == 1;
    unsigned which = minor(st.st_rdev);
    discards_ = memory && (which == 3 || which == 5 || which == 7);
    return true;
}

bool OutputFile::SameFile(const OutputFile& other) const {
    if (!IsOpen() || !other.IsOpen() || temporary_.empty() || other.temporary_.empty())
        return false;
    return target_ == other.target_ ||
           (replacedDevice_ != 0 && replacedDevice_ == other.replacedDevice_ &&
            replacedInode_ == other.replacedInode_);
}

bool OutputFile::SameStream(const OutputFile& other) const {
    if (!IsOpen() || !other.IsOpen()) return false;
    // A regular file is written beside its place: what counts is where it is put.
    if (SameFile(other)) return true;
    if (!target_.empty() && target_ == other.target_) return true;
    bool direct = temporary_.empty() && other.temporary_.empty();
    return direct && device_ != 0 && device_ == other.device_ && inode_ == other.inode_ &&
           !discards_;
}

bool OutputFile::Write(const void* data, size_t size) {
    if (fd_ < 0) return Fail(EBADF);
    if (Failed()) return false;
    const char* from = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t written = write(fd_, from, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return Fail(written < 0 ? errno : EIO);
        from += written;
        size -= size_t(written);
    }
    return true;
}

bool OutputFile::Finish() {
    if (fd_ < 0) return Fail(EBADF);
    if (Failed()) {
        Discard();
        return false;
    }
    bool ok = true;
    struct stat st;
    if (fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) && fsync(fd_) != 0) ok = Fail(errno);
    if (fd_ != STDOUT_FILENO) {
        if (close(fd_) != 0 && ok) ok = Fail(errno);
        fd_ = -1;
    }
    if (ok && !temporary_.empty()) {
        if (rename(temporary_.c_str(), target_.c_str()) != 0) {
            ok = Fail(errno);
        } else {
            temporary_.clear();
            // The rename itself on disk too.
            int folder = open(target_.substr(0, target_.rfind('/') + 1).c_str(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (folder >= 0) {
                fsync(folder);
                close(folder);
            }
        }
    }
    fd_ = -1;
    if (!ok) Discard();
    FreeSlot(slot_);
    return ok;
}

void OutputFile::Discard() {
    if (fd_ >= 0 && fd_ != STDOUT_FILENO) close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) unlink(temporary_.c_str());
    temporary_.clear();
    FreeSlot(slot_);
}

void OutputFile::RemoveTemporaries() {
    RemoveAll();
    for (auto& used : InUse) used = 0;
}
