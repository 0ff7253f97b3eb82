// `cube` in its window on a virtual X display of its own: what the window shows, and how the
// program ends. Keys go in through xdotool, pictures come out through ImageMagick's import.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "render/screen.h"
#include "tests/support.h"
#include "tests/window/close_request.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::vector<char*> Argv(std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return argv;
}

// A child process that is killed if the test leaves it running.
class Child {
  public:
    explicit Child(std::vector<std::string> args, int keepFd = -1) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        int null = open("/dev/null", O_RDONLY);
        posix_spawn_file_actions_adddup2(&actions, null, 0);
        if (keepFd < 0) posix_spawn_file_actions_adddup2(&actions, null, 2);
        auto argv = Argv(args);
        if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(null);
    }
    ~Child() {
        if (pid_ > 0 && !status_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    pid_t Pid() const { return pid_; }
    // The exit code, or nothing if it has not ended within the time.
    std::optional<int> Wait(std::chrono::milliseconds limit) {
        auto end = Clock::now() + limit;
        while (!status_ && pid_ > 0) {
            int status;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            if (Clock::now() > end) break;
            std::this_thread::sleep_for(20ms);
        }
        return status_;
    }

  private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// Runs a short command; its standard output, or nothing if it failed or overran its time.
std::optional<std::string> Shell(const std::string& command, int seconds = 10) {
    std::string line = "timeout " + std::to_string(seconds) + " " + command;
    FILE* pipe = popen(line.c_str(), "r");
    if (!pipe) return std::nullopt;
    std::string out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    return pclose(pipe) == 0 ? std::optional(out) : std::nullopt;
}

struct Shot {
    int Width = 0, Height = 0;
    std::vector<uint8_t> Rgb;
    std::array<uint8_t, 3> At(int x, int y) const {
        const uint8_t* p = &Rgb[(size_t(y) * Width + x) * 3];
        return {p[0], p[1], p[2]};
    }
};

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!Shell("which Xvfb xdotool import >/dev/null"))
            GTEST_SKIP() << "Xvfb, xdotool or ImageMagick is missing";
        // Xvfb picks a free display and tells its number through the pipe.
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        server_.emplace(std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]),
                                                 "-screen", "0", "1280x1024x24", "-nolisten",
                                                 "tcp"});
        close(fds[1]);
        std::string number;
        pollfd ready{fds[0], POLLIN, 0};
        auto end = Clock::now() + 20s;
        while (Clock::now() < end && number.find('\n') == std::string::npos) {
            if (poll(&ready, 1, 200) <= 0) continue;
            char c;
            if (read(fds[0], &c, 1) != 1) break;
            number += c;
        }
        close(fds[0]);
        ASSERT_NE(number.find('\n'), std::string::npos) << "Xvfb did not start";
        display_ = ":" + number.substr(0, number.find('\n'));
        setenv("DISPLAY", display_.c_str(), 1);
        unsetenv("SDL_VIDEODRIVER");
    }

    // Starts cube and waits for its window.
    void StartCube() {
        // Under the sanitizers the system's display libraries leave leaks that are not ours.
        setenv("ASAN_OPTIONS", "detect_leaks=0", 0);
        cube_.emplace(std::vector<std::string>{CUBE, "--window"}, 2);
        auto id = Shell("xdotool search --sync --name '^cube$'", 20);
        ASSERT_TRUE(id && !id->empty()) << "no window appeared";
        window_ = id->substr(0, id->find('\n'));
    }

    Shot Screenshot() {
        Shot shot;
        std::string file =
            ::testing::TempDir() + "cube-window-" + std::to_string(getpid()) + ".ppm";
        if (!Shell("import -window " + window_ + " -depth 8 ppm:" + file)) return shot;
        std::ifstream in(file, std::ios::binary);
        std::string magic;
        int maximum;
        in >> magic >> shot.Width >> shot.Height >> maximum;
        in.get();
        if (magic != "P6" || maximum != 255) return Shot{};
        shot.Rgb.resize(size_t(shot.Width) * shot.Height * 3);
        in.read(reinterpret_cast<char*>(shot.Rgb.data()), std::streamsize(shot.Rgb.size()));
        std::remove(file.c_str());
        return shot;
    }

    // The distinct colours of the face ramp (DAC entries 1..16) found in a screenshot.
    static int RampColours(const Shot& shot) {
        std::set<std::array<uint8_t, 3>> ramp, seen;
        for (int i = 1; i <= 16; ++i)
            ramp.insert({DacLevel(uint8_t(4 * i)), 0, DacLevel(uint8_t(63 - 4 * i))});
        for (int y = 0; y < shot.Height; y += 2)
            for (int x = 0; x < shot.Width; x += 2)
                if (ramp.count(shot.At(x, y))) seen.insert(shot.At(x, y));
        return int(seen.size());
    }

    // Waits until the spinning cube shows.
    Shot WaitForCube() {
        auto end = Clock::now() + 20s;
        Shot shot;
        while (Clock::now() < end) {
            shot = Screenshot();
            if (shot.Width > 0 && RampColours(shot) >= 3) return shot;
            std::this_thread::sleep_for(200ms);
        }
        ADD_FAILURE() << "the cube never showed";
        return shot;
    }

    bool Key(const std::string& keys) {
        return bool(Shell("xdotool key --window " + window_ + " " + keys));
    }

    // What a window manager does when its close button is pressed.
    void Close() { ASSERT_TRUE(SendCloseRequest(display_.c_str(), std::stoul(window_))); }

    std::optional<Child> server_, cube_;
    std::string display_, window_;
};

// The final text screen as the program leaves it, worked out on the virtual PC.
Picture CreditsPicture() {
    TestPc pc;
    pc.pc.keyboard.Push({0x01, 27});
    EXPECT_EQ(pc.RunDemo(), 0);
    Picture picture;
    pc.pc.vga.Snapshot(picture);
    return picture;
}

TEST_F(WindowTest, CubeThenCreditsThenAKeyEnds) {
    StartCube();
    Shot cube = WaitForCube();
    // The default window: 960 x 720, the 4:3 of a VGA monitor, filled by the picture.
    ASSERT_EQ(cube.Width, 960);
    ASSERT_EQ(cube.Height, 720);
    // The cube never leaves columns 93..226 and rows 33..166, each pixel 3 wide and 3.6 tall.
    for (int y = 0; y < cube.Height; ++y)
        for (int x = 0; x < cube.Width; ++x)
            if (cube.At(x, y) != std::array<uint8_t, 3>{0, 0, 0}) {
                ASSERT_TRUE(x >= 279 && x < 681 && y >= 118 && y < 602) << x << "," << y;
            }

    ASSERT_TRUE(Key("Escape"));
    // Every dot of the 720 x 400 text screen, sampled at its centre, against the font.
    Picture credits = CreditsPicture();
    RgbImage expected;
    RenderPicture(credits, false, true, expected);
    auto end = Clock::now() + 15s;
    int wrong = -1;
    std::string first;
    while (Clock::now() < end && wrong != 0) {
        Shot shot = Screenshot();
        if (shot.Width != 960 || shot.Height != 720) continue;
        wrong = 0;
        first.clear();
        for (int y = 0; y < TextHeight; ++y) {
            for (int x = 0; x < TextWidth; ++x) {
                if (y / CellHeight == credits.CursorRow && x / CellWidth == credits.CursorColumn)
                    continue;  // the cursor blinks there
                auto want = &expected.Pixels[(size_t(y) * TextWidth + x) * 3];
                auto got = shot.At(int((x + 0.5) * 960 / 720), int((y + 0.5) * 720 / 400));
                if (got != std::array<uint8_t, 3>{want[0], want[1], want[2]}) {
                    if (!wrong++) first = std::to_string(x) + "," + std::to_string(y);
                }
            }
        }
        if (wrong) std::this_thread::sleep_for(200ms);
    }
    EXPECT_EQ(wrong, 0) << "dots differ from the credits screen, the first at " << first;

    // The window stays until a key is pressed; then the exit code is the program's.
    EXPECT_FALSE(cube_->Wait(500ms));
    Key("space");  // ends it before the key's release, which xdotool then fails to send
    EXPECT_EQ(cube_->Wait(10s), 0);
}

// CPU seconds the process has used, from /proc.
double CpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i == 14 || i == 15) ticks += std::stol(field);  // utime, stime
    return double(ticks) / double(sysconf(_SC_CLK_TCK));
}

// Pause holds the picture, costs no CPU, and the next key (here Escape) only ends the pause.
TEST_F(WindowTest, PauseHoldsThePictureUntilTheNextKey) {
    StartCube();
    WaitForCube();
    ASSERT_TRUE(Key("Pause"));
    std::this_thread::sleep_for(300ms);
    Shot held = Screenshot();
    double cpu = CpuSeconds(cube_->Pid());
    std::this_thread::sleep_for(1500ms);
    double used = CpuSeconds(cube_->Pid()) - cpu;
    Shot later = Screenshot();
    ASSERT_GT(held.Width, 0);
    EXPECT_EQ(RampColours(held), RampColours(later));
    EXPECT_TRUE(held.Rgb == later.Rgb) << "the picture moved while paused";
    EXPECT_LT(used, 0.15) << "CPU seconds used in 1.5 s of pause";  // spinning would take 1.5

    ASSERT_TRUE(Key("Escape"));  // swallowed: the cube turns on
    auto end = Clock::now() + 5s;
    Shot moved;
    do {
        std::this_thread::sleep_for(100ms);
        moved = Screenshot();
    } while (Clock::now() < end && (moved.Rgb == held.Rgb || moved.Width == 0));
    EXPECT_FALSE(moved.Rgb == held.Rgb) << "the cube did not go on after a key";
    EXPECT_GE(RampColours(moved), 3);
    EXPECT_FALSE(cube_->Wait(0ms)) << "the key that ended the pause reached the demo";

    ASSERT_TRUE(Key("Escape"));  // now the demo ends, with the credits
    std::this_thread::sleep_for(1s);
    Key("space");
    EXPECT_EQ(cube_->Wait(10s), 0);
}

class WindowBreakTest : public WindowTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(WindowBreakTest, EndsAtOnceWith255) {
    StartCube();
    WaitForCube();
    std::string how = GetParam();
    if (how.rfind("paused ", 0) == 0) {  // a pause holds the demo, not its ending
        ASSERT_TRUE(Key("Pause"));
        std::this_thread::sleep_for(300ms);
        how = how.substr(7);
    }
    if (how == "close")
        Close();
    else if (how == "SIGTERM")
        kill(cube_->Pid(), SIGTERM);
    else
        Key(how);  // the window may be gone before the key is released: xdotool then complains
    EXPECT_EQ(cube_->Wait(10s), 255);
}

INSTANTIATE_TEST_SUITE_P(Ways, WindowBreakTest,
                         ::testing::Values("close", "ctrl+Pause", "SIGTERM", "paused close",
                                           "paused ctrl+Pause", "paused SIGTERM"),
                         [](const auto& info) {
                             std::string name = info.param;
                             bool held = name.rfind("paused ", 0) == 0;
                             if (held) name = name.substr(7);
                             if (name == "ctrl+Pause") name = "CtrlPause";
                             return held ? "Paused" + name : name;
                         });

}  // namespace
