// Screenshots as files: the 4:3 picture of each kind of screen, names that never take an
// existing file, and a failure that leaves nothing behind.
#include "frontend/screenshot.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "render/screen.h"
#include "tests/support/png_decode.h"
#include "tests/support/support.h"

namespace {

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each test in a folder of its own, the current folder while it runs.
class ScreenshotTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = ::testing::TempDir() + "cube-screenshots-XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern.data()));
        folder_ = pattern;
        ASSERT_TRUE(getcwd(previous_, sizeof previous_));
        ASSERT_EQ(chdir(folder_.c_str()), 0);
    }
    void TearDown() override {
        if (chdir(previous_) == 0) std::filesystem::remove_all(folder_);
    }
    // The file that a "cube: screenshot NAME" line names.
    static std::string Named(const std::string& line) {
        const std::string prefix = "cube: screenshot ";
        EXPECT_EQ(line.rfind(prefix, 0), 0u) << line;
        return line.rfind(prefix, 0) == 0 ? line.substr(prefix.size()) : "";
    }

    std::string folder_;
    char previous_[4096] = "";
};

TEST_F(ScreenshotTest, Mode13hAtTheMonitorsAspect) {
    Picture picture;
    picture.Graphics = true;
    picture.Mode = 0x13;
    for (int y = 0; y < Picture::Height; ++y)
        for (int x = 0; x < Picture::Width; ++x)
            picture.Pixels[size_t(y) * Picture::Width + x] = uint8_t(x + 7 * y);
    for (int i = 0; i < 768; ++i) picture.Dac[size_t(i)] = uint8_t(i * 5 % 64);
    std::string name = Named(SaveScreenshot(picture, true, true));
    Shot shot = ReadPng(name);
    ASSERT_EQ(shot.Width, 1280);
    ASSERT_EQ(shot.Height, 960);
    const auto palette = ShownPalette(picture.Dac);
    int wrong = 0;
    for (int y = 0; y < shot.Height; ++y)
        for (int x = 0; x < shot.Width; ++x) {
            // 4 dots across; 6 rows for every 5 of the picture.
            uint8_t index = picture.Pixels[size_t(y * 5 / 24) * Picture::Width + x / 4];
            if (std::memcmp(shot.At(x, y).data(), &palette[index * 3u], 3) != 0) ++wrong;
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(ScreenshotTest, TheTextScreenAsTheWindowScalesIt) {
    TestPc pc;
    pc.pc.keyboard.Push({0x01, 27});
    ASSERT_EQ(pc.RunDemo(), 0);
    Picture credits;
    pc.pc.vga.Snapshot(credits);
    ASSERT_FALSE(credits.Graphics);
    // Both phases of the cursor: the screenshot shows the one given.
    for (bool cursor : {false, true}) {
        std::string name = Named(SaveScreenshot(credits, cursor, true));
        Shot shot = ReadPng(name);
        ASSERT_EQ(shot.Width, 1280);
        ASSERT_EQ(shot.Height, 960);
        RgbImage want;
        RenderPicture(credits, cursor, true, want);
        int wrong = 0;
        for (int y = 0; y < shot.Height; ++y)
            for (int x = 0; x < shot.Width; ++x) {
                const uint8_t* dot =
                    &want.Pixels[(size_t(y * TextHeight / 960) * TextWidth + x * TextWidth / 1280) *
                                 3];
                if (std::memcmp(shot.At(x, y).data(), dot, 3) != 0) ++wrong;
            }
        EXPECT_EQ(wrong, 0) << "cursor " << cursor;
        unlink(name.c_str());
    }
}

TEST_F(ScreenshotTest, NamedByDateAndTime) {
    const char* zone = std::getenv("TZ");
    std::string saved = zone ? zone : "";
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(ScreenshotName(0, 1), "cube-1970-01-01-000000.png");
    EXPECT_EQ(ScreenshotName(1766400913, 1), "cube-2025-12-22-105513.png");
    EXPECT_EQ(ScreenshotName(1766400913, 3), "cube-2025-12-22-105513-3.png");
    if (zone)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// Files already there, under the names of this second and the next, stay as they were: the
// screenshot takes the next free name.
TEST_F(ScreenshotTest, NeverWritesOverAFile) {
    std::time_t now = std::time(nullptr);
    std::vector<std::string> existing;
    for (std::time_t t = now; t <= now + 1; ++t) {
        existing.push_back(ScreenshotName(t, 1));
        std::ofstream(existing.back()) << "keep";
    }
    Picture picture;
    std::string first = Named(SaveScreenshot(picture, false, false));
    std::string second = Named(SaveScreenshot(picture, false, false));
    EXPECT_NE(first, second);
    for (const std::string& name : existing) {
        EXPECT_NE(first, name);
        EXPECT_NE(second, name);
        EXPECT_EQ(Contents(name), "keep") << name;
    }
    EXPECT_EQ(ReadPng(first).Width, 1280);
    EXPECT_EQ(ReadPng(second).Width, 1280);
}

// A folder that is gone: a line that says so, and nothing made.
TEST_F(ScreenshotTest, FailureSaysWhyAndLeavesNothing) {
    ASSERT_EQ(mkdir("gone", 0755), 0);
    ASSERT_EQ(chdir("gone"), 0);
    ASSERT_EQ(rmdir((folder_ + "/gone").c_str()), 0);
    std::string line = SaveScreenshot(Picture{}, false, false);
    EXPECT_EQ(line.rfind("cube: cannot save a screenshot", 0), 0u) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos);
    ASSERT_EQ(chdir(folder_.c_str()), 0);
    EXPECT_EQ(std::system("test -z \"$(ls -A)\""), 0) << "something was left behind";
}

// A write that fails once the file is made (as on a full disk; here a limit on a file's size,
// whose signal ends a process by default): a line that says so, the file made for it taken away
// again, and the demo going on, with the signal's disposition and mask as whoever started it left
// them. In a child process, which the signal would end.
TEST_F(ScreenshotTest, AFailedWriteLeavesNothing) {
    for (auto disposition : {SIG_DFL, SIG_IGN}) {
        int line[2];
        ASSERT_EQ(pipe(line), 0);
        pid_t child = fork();
        if (child == 0) {
            close(line[0]);
            std::signal(SIGXFSZ, disposition);
            rlimit small;
            getrlimit(RLIMIT_FSIZE, &small);
            small.rlim_cur = 64;
            setrlimit(RLIMIT_FSIZE, &small);
            std::string said = SaveScreenshot(Picture{}, false, false) + "\n";
            struct sigaction now {};
            sigaction(SIGXFSZ, nullptr, &now);
            sigset_t mask;
            pthread_sigmask(SIG_BLOCK, nullptr, &mask);
            if (now.sa_handler != disposition) said += "the disposition changed\n";
            if (sigismember(&mask, SIGXFSZ)) said += "the signal is left blocked\n";
            ssize_t written = write(line[1], said.data(), said.size());
            _exit(written == ssize_t(said.size()) ? 0 : 1);
        }
        close(line[1]);
        std::string said;
        char buffer[256];
        for (ssize_t n; (n = read(line[0], buffer, sizeof buffer)) > 0;)
            said.append(buffer, size_t(n));
        close(line[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        const char* how = disposition == SIG_DFL ? "SIGXFSZ by default" : "SIGXFSZ ignored";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << how << ": the child ended with status " << status;
        EXPECT_EQ(said.rfind("cube: cannot save the screenshot cube-", 0), 0u)
            << how << ": " << said;
        EXPECT_NE(said.find(".png: File too large\n"), std::string::npos) << how << ": " << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << how << ": " << said;
        EXPECT_EQ(std::system("test -z \"$(ls -A)\""), 0) << how << ": something was left behind";
    }
}

}  // namespace
