// `cube` in its window on a display of its own (an X server or a Wayland compositor): what the
// window shows, and how the program ends. The display is that of tests/window/test_display.h.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "port/front_end.h"
#include "program/driver/driver.h"
#include "render/screen.h"
#include "tests/support/png_decode.h"
#include "tests/support/support.h"
#include "tests/window/test_display.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// What a display of the given depth shows of a colour: below 24 bits, only the high bits.
std::array<uint8_t, 3> AsShown(std::array<uint8_t, 3> colour, int depth) {
    if (depth == 16)
        return {uint8_t(colour[0] & 0xF8), uint8_t(colour[1] & 0xFC), uint8_t(colour[2] & 0xF8)};
    return colour;
}

// The monitor's colour of a DAC entry.
std::array<uint8_t, 3> DacColour(const std::array<uint8_t, 768>& dac, int i) {
    return {DacLevel(dac[size_t(i) * 3]), DacLevel(dac[size_t(i) * 3 + 1]),
            DacLevel(dac[size_t(i) * 3 + 2])};
}

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        display_ = MakeTestDisplay(Depth());
        std::string failed = display_->Start();
        ASSERT_EQ(failed, "");
    }

    virtual int Depth() const { return 24; }

    // Starts cube and waits for its window. errors: a file for its stderr; env: more variables;
    // before: a command that runs it (prlimit ... --).
    void StartCube(const std::string& errors = "", std::vector<std::string> env = {},
                   const std::vector<std::string>& options = {},
                   const std::vector<std::string>& before = {}) {
        // Under the sanitizers the system's display libraries leave leaks that are not ours.
        env.push_back("ASAN_OPTIONS=detect_leaks=0");
        for (const std::string& variable : display_->Environment()) env.push_back(variable);
        std::vector<std::string> args{CUBE, "--window"};
        args.insert(args.end(), options.begin(), options.end());
        std::vector<std::string> command = display_->Command(args);
        command.insert(command.begin(), before.begin(), before.end());
        cube_.emplace(
            std::move(command),
            Child::Options{
                .keepFd = 2, .errors = errors, .env = std::move(env), .unset = display_->Unset()});
        ASSERT_TRUE(display_->FindWindow()) << "no window appeared";
    }

    // The window's inside as the display shows it, in the colours it can show.
    Shot Screenshot() {
        Shot shot = display_->Screenshot();
        for (size_t i = 0; i + 2 < shot.Rgb.size(); i += 3) {
            auto shown = AsShown({shot.Rgb[i], shot.Rgb[i + 1], shot.Rgb[i + 2]}, Depth());
            std::copy(shown.begin(), shown.end(), shot.Rgb.begin() + std::ptrdiff_t(i));
        }
        return shot;
    }

    // The distinct colours of the face ramp (DAC entries 1..16) found in a screenshot.
    int RampColours(const Shot& shot) const {
        static const std::array<uint8_t, 768> dac = DemoPalette();
        std::set<std::array<uint8_t, 3>> ramp, seen;
        for (int i = 1; i <= 16; ++i) ramp.insert(AsShown(DacColour(dac, i), Depth()));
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

    // Waits until the screen is the text screen (no colour of the face ramp, something drawn).
    bool WaitForText() {
        auto end = Clock::now() + 15s;
        while (Clock::now() < end) {
            Shot shot = Screenshot();
            if (shot.Width > 0 && RampColours(shot) == 0 &&
                std::any_of(shot.Rgb.begin(), shot.Rgb.end(), [](uint8_t v) { return v != 0; }))
                return true;
            std::this_thread::sleep_for(200ms);
        }
        return false;
    }

    bool Key(const std::string& keys) { return display_->Key(keys); }

    // What a window manager does when its close button is pressed.
    void Close() { ASSERT_TRUE(display_->Close()); }

    std::unique_ptr<TestDisplay> display_;
    std::optional<Child> cube_;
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
                if (got != AsShown({want[0], want[1], want[2]}, Depth())) {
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

// With no Wayland socket about (on X here, with no runtime folder either, as for root in CI)
// the window asks SDL for no Wayland, which would only complain of the folder on stderr.
TEST_F(WindowTest, NoWaylandComplaintOnStderr) {
    std::string errors = ::testing::TempDir() + "cube-window-probes-" + std::to_string(getpid());
    StartCube(errors);
    WaitForCube();
    ASSERT_TRUE(Key("Escape"));
    ASSERT_TRUE(WaitForText()) << "the credits never showed";
    Key("space");
    EXPECT_EQ(cube_->Wait(10s), 0);
    std::ifstream in(errors);
    for (std::string line; std::getline(in, line);)
        EXPECT_EQ(line.find("XDG_RUNTIME_DIR"), std::string::npos) << line;
    std::remove(errors.c_str());
}

// The part of a screenshot that the 4:3 picture takes in a window of its size: the largest whole
// multiple of 320 x 240 that fits, centred, or all that fits at 4:3 in one smaller than that.
struct Area {
    int X, Y, Width, Height;
};
Area PictureAreaOf(const Shot& shot) {
    int width = Picture::Width, height = Picture::Width * 3 / 4;
    for (int k = 1; Picture::Width * (k + 1) <= shot.Width && height / k * (k + 1) <= shot.Height;
         ++k)
        width = Picture::Width * (k + 1), height = Picture::Width * 3 / 4 * (k + 1);
    if (width > shot.Width || height > shot.Height) {
        width = std::min(shot.Width, shot.Height * 4 / 3), height = width * 3 / 4;
    }
    return {(shot.Width - width) / 2, (shot.Height - height) / 2, width, height};
}

Shot Crop(const Shot& shot, const Area& area) {
    Shot part;
    part.Width = area.Width, part.Height = area.Height;
    for (int y = area.Y; y < area.Y + area.Height; ++y) {
        auto row = shot.Rgb.begin() + std::ptrdiff_t((size_t(y) * shot.Width + area.X) * 3);
        part.Rgb.insert(part.Rgb.end(), row, row + std::ptrdiff_t(area.Width) * 3);
    }
    return part;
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

// PrtSc saves what the window shows in the current folder, names it on stderr, and reaches
// nothing else: the demo goes on, and on the credits it does not dismiss them. The credits'
// screenshot is the renderer's picture of them at 1280 x 960.
TEST_F(WindowTest, PrtScSavesTheScreen) {
    std::string folder = display_->Folder();
    ASSERT_FALSE(folder.empty());
    std::string errors = folder + "/stderr";
    char here[4096];
    ASSERT_TRUE(getcwd(here, sizeof here));
    ASSERT_EQ(chdir(folder.c_str()), 0);  // cube's current folder is this one
    StartCube(errors);
    ASSERT_EQ(chdir(here), 0);
    // The names that cube's stderr lines give, once there are `count` of them (the display
    // libraries' warnings are not cube's).
    auto saved = [&](size_t count) {
        std::vector<std::string> names;
        for (auto end = Clock::now() + 10s; Clock::now() < end;
             std::this_thread::sleep_for(100ms)) {
            names.clear();
            std::ifstream in(errors);
            for (std::string line; std::getline(in, line);)
                if (line.rfind("cube: ", 0) == 0) names.push_back(line);
            if (names.size() >= count) break;
        }
        for (std::string& name : names) {
            EXPECT_EQ(name.rfind("cube: screenshot cube-", 0), 0u) << name;
            name = folder + "/" + name.substr(name.rfind(' ') + 1);
        }
        return names;
    };

    WaitForCube();
    ASSERT_TRUE(Key("Print"));
    auto names = saved(1);
    ASSERT_EQ(names.size(), 1u);
    Shot cube = ReadPng(names[0]);
    EXPECT_EQ(cube.Width, 1280);
    EXPECT_EQ(cube.Height, 960);
    EXPECT_GE(RampColours(cube), 3) << "the screenshot does not show the cube";
    EXPECT_FALSE(cube_->Wait(300ms)) << "PrtSc ended the demo";

    ASSERT_TRUE(Key("Escape"));
    ASSERT_TRUE(WaitForText());
    ASSERT_TRUE(Key("Print"));
    names = saved(2);
    ASSERT_EQ(names.size(), 2u);
    Shot text = ReadPng(names[1]);
    ASSERT_EQ(text.Width, 1280);
    ASSERT_EQ(text.Height, 960);
    Picture credits = CreditsPicture();
    RgbImage want;
    RenderPicture(credits, false, true, want);
    int wrong = 0;
    for (int y = 0; y < 960; ++y)
        for (int x = 0; x < 1280; ++x) {
            int column = x * TextWidth / 1280, row = y * TextHeight / 960;
            if (row / CellHeight == credits.CursorRow && column / CellWidth == credits.CursorColumn)
                continue;  // the cursor blinks there
            const uint8_t* dot = &want.Pixels[(size_t(row) * TextWidth + column) * 3];
            if (text.At(x, y) != std::array<uint8_t, 3>{dot[0], dot[1], dot[2]}) ++wrong;
        }
    EXPECT_EQ(wrong, 0) << "dots of the credits' screenshot differ from the renderer's";
    EXPECT_FALSE(cube_->Wait(500ms)) << "PrtSc dismissed the credits";
    Key("space");
    EXPECT_EQ(cube_->Wait(10s), 0);
    std::filesystem::remove_all(folder);
}

#ifdef CUBE_TEST_FILE_SIZE_LIMIT
// Under a file size limit (ulimit -f) PrtSc cannot save the screen: one line says so, the demo
// goes on (the limit's signal, SIGXFSZ, is only the write's failure) and nothing is left behind.
// On Wayland without a GPU, Mesa's EGL keeps the window's pictures in files that the same limit
// covers, and the limit ends the program before a window shows: there is no such test there.
TEST_F(WindowTest, PrtScUnderAFileSizeLimitSaysSoAndGoesOn) {
    std::string folder = display_->Folder();
    ASSERT_FALSE(folder.empty());
    std::string errors = folder + "/stderr";
    char here[4096];
    ASSERT_TRUE(getcwd(here, sizeof here));
    ASSERT_EQ(chdir(folder.c_str()), 0);
    StartCube(errors, {}, {}, {"prlimit", "--fsize=2048", "--"});
    ASSERT_EQ(chdir(here), 0);
    WaitForCube();
    ASSERT_TRUE(Key("Print"));
    std::string said;
    for (auto end = Clock::now() + 10s; Clock::now() < end && said.find('\n') == std::string::npos;
         std::this_thread::sleep_for(100ms)) {
        std::ifstream in(errors);
        said.assign(std::istreambuf_iterator<char>(in), {});
    }
    EXPECT_EQ(said.rfind("cube: cannot save the screenshot cube-", 0), 0u) << said;
    EXPECT_NE(said.find(".png: File too large\n"), std::string::npos) << said;
    EXPECT_FALSE(cube_->Wait(300ms)) << "PrtSc under a file size limit ended the demo";
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename() != "stderr") left.push_back(entry.path().filename());
    EXPECT_TRUE(left.empty()) << "left behind: " << (left.empty() ? "" : left[0]);
    ASSERT_TRUE(Key("Escape"));
    ASSERT_TRUE(WaitForText());
    Key("space");
    EXPECT_EQ(cube_->Wait(10s), 0);
    std::filesystem::remove_all(folder);
}
#endif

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

// A break signal that whoever started the demo ignored (nohup's hang-up, a background job's
// interrupt) stays ignored: the demo runs on, and Escape ends it as usual.
TEST_F(WindowTest, IgnoredBreakSignalsStayIgnored) {
    const int signals[] = {SIGINT, SIGHUP, SIGTERM};
    struct Ignored {
        struct sigaction before[3];
        const int* signals;
        explicit Ignored(const int* s) : signals(s) {
            struct sigaction ignore {};
            ignore.sa_handler = SIG_IGN;
            for (int i = 0; i < 3; ++i) sigaction(signals[i], &ignore, &before[i]);
        }
        ~Ignored() {
            for (int i = 0; i < 3; ++i) sigaction(signals[i], &before[i], nullptr);
        }
    };
    {
        Ignored ignored(signals);  // for the demo, which keeps what it was started with
        StartCube();
    }
    WaitForCube();
    for (int signal : signals) kill(cube_->Pid(), signal);
    EXPECT_FALSE(cube_->Wait(500ms)) << "an ignored signal ended the demo";
    ASSERT_TRUE(Key("Escape"));
    ASSERT_TRUE(WaitForText()) << "the credits never showed";
    Key("space");
    EXPECT_EQ(cube_->Wait(10s), 0);
}

// A lost display ends the demo at once with 255, as a hang-up does, and once the demo has ended
// (the credits on the screen) with the demo's 0; one line of cube's on stderr in plain words,
// not Xlib's report, each time (other warnings of the display libraries are theirs). With
// --vsync as well, where the program runs on a thread of its own (or, with nothing to wait for
// the display, says so first).
class WindowLossTest : public WindowTest,
                       public ::testing::WithParamInterface<std::tuple<std::string, bool, bool>> {};

TEST_P(WindowLossTest, EndsWithOneLine) {
    auto [how, afterCredits, vsync] = GetParam();
    std::string errors = ::testing::TempDir() + "cube-window-errors-" + std::to_string(getpid());
    StartCube(errors, {}, vsync ? std::vector<std::string>{"--vsync"} : std::vector<std::string>{});
    WaitForCube();
    if (afterCredits) {
        ASSERT_TRUE(Key("Escape"));
        ASSERT_TRUE(WaitForText()) << "the credits never showed";
    }
    ASSERT_TRUE(display_->Lose(how));
    EXPECT_EQ(cube_->Wait(10s), afterCredits ? 0 : 255);
    std::ifstream in(errors);
    std::vector<std::string> lines;
    bool saidNoVsync = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("cube: --vsync: ", 0) == 0)
            saidNoVsync = true;
        else if (line.rfind("cube: ", 0) == 0)
            lines.push_back(line);
        EXPECT_TRUE(line.rfind("XIO:", 0) != 0 && line.rfind("X Error", 0) != 0) << line;
    }
    std::remove(errors.c_str());
    EXPECT_EQ(saidNoVsync, vsync && !display_->PacesPictures())
        << "--vsync is to be refused, in one line, exactly where nothing waits for the refresh";
    ASSERT_EQ(lines.size(), 1u) << "stderr: " << (lines.empty() ? "" : lines[0]) << "...";
    // The words come first; X's name of its error, if any, in brackets after them.
    EXPECT_TRUE(lines[0].rfind("cube: the connection to the display was lost", 0) == 0 ||
                lines[0].rfind("cube: the window was taken away", 0) == 0)
        << lines[0];
}

INSTANTIATE_TEST_SUITE_P(Ways, WindowLossTest,
                         ::testing::Combine(::testing::ValuesIn(LossWays()), ::testing::Bool(),
                                            ::testing::Bool()),
                         [](const auto& info) {
                             return std::get<0>(info.param) +
                                    (std::get<1>(info.param) ? "AfterTheCredits" : "WhileRunning") +
                                    (std::get<2>(info.param) ? "Vsync" : "");
                         });

// One period of the demo's motion (the angles come round again after 256 frames) from given start
// angles, worked out on the virtual PC: every frame's palette indices, and the colours of the
// face palette. With a target, only looks for it: Found is its number in the period, or -1.
constexpr int Period = 256;

class Recorder : public FrontEnd {
  public:
    explicit Recorder(const std::vector<uint8_t>* target) : target_(target) {}
    void Show(const Picture& picture) override {
        if (!picture.Graphics || shown_ >= Period) return;
        // The first picture after the mode set is the cleared screen, before the first frame.
        if (!started_) {
            started_ = std::any_of(picture.Pixels.begin(), picture.Pixels.end(),
                                   [](uint8_t p) { return p != 0; });
            if (!started_) return;
        }
        Dac = picture.Dac;
        if (target_) {
            if (Found < 0 &&
                std::equal(picture.Pixels.begin(), picture.Pixels.end(), target_->begin()))
                Found = shown_;
        } else {
            Frames.emplace_back(picture.Pixels.begin(), picture.Pixels.end());
        }
        ++shown_;
    }
    void PollKeys(Keyboard& keyboard) override {
        if (shown_ >= Period || (target_ && Found >= 0)) keyboard.Push({0x01, 27});
    }
    std::vector<std::vector<uint8_t>> Frames;
    std::array<uint8_t, 768> Dac{};
    int Found = -1;

  private:
    const std::vector<uint8_t>* target_;
    int shown_ = 0;
    bool started_ = false;
};

Recorder RunPeriod(uint32_t seed, const std::vector<uint8_t>* target) {
    // The program takes its start angles from the generator seeded from the time of day.
    RandomGenerator start;
    start.Seed(seed);
    TestPc pc;
    for (int i = 0; i < 3; ++i) pc.pc.random.Force(start.Next(255));
    Recorder recorder(target);
    Run(pc.pc, MainProgram, recorder);
    return recorder;
}

// The seed the program takes at a time of day: hours, minutes, seconds and hundredths (UTC).
uint32_t SeedAt(int64_t hundredths) {
    time_t seconds = time_t(hundredths / 100);
    tm utc;
    gmtime_r(&seconds, &utc);
    return uint32_t(utc.tm_hour) << 24 | uint32_t(utc.tm_min) << 16 | uint32_t(utc.tm_sec) << 8 |
           uint32_t(hundredths % 100);
}

int64_t HundredthsNow() {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return int64_t(now.tv_sec) * 100 + now.tv_nsec / 10'000'000;
}

// The face palette's colour of every index the demo draws with (0..16), as the monitor shows it.
std::map<std::array<uint8_t, 3>, uint8_t> ColourIndices(const std::array<uint8_t, 768>& dac,
                                                        int depth) {
    std::map<std::array<uint8_t, 3>, uint8_t> indices;
    for (int i = 16; i >= 0; --i) indices[AsShown(DacColour(dac, i), depth)] = uint8_t(i);
    return indices;
}

// What a screenshot shows as a mode 13h picture: the palette index of each pixel. Empty when a
// colour is none of the face palette's, or when any dot differs from the colour of the pixel
// that nearest-neighbour scaling maps it to: scaling by the dots' first edges (the window's own)
// or by their centres (a renderer's texture), the two differing in which dot rows go with which
// picture row. Each pixel is read from the first dot that the scaling maps to it.
std::vector<uint8_t> ShownPicture(const Shot& shot,
                                  const std::map<std::array<uint8_t, 3>, uint8_t>& indices,
                                  const std::array<uint8_t, 768>& dac, int depth) {
    for (bool centres : {false, true}) {
        auto source = [&](int dot, int dots, int pixels) {
            return centres ? (2 * dot + 1) * pixels / (2 * dots) : dot * pixels / dots;
        };
        std::vector<int> rowOf(Picture::Height, -1), columnOf(Picture::Width, -1);
        for (int y = shot.Height - 1; y >= 0; --y)
            rowOf[size_t(source(y, shot.Height, Picture::Height))] = y;
        for (int x = shot.Width - 1; x >= 0; --x)
            columnOf[size_t(source(x, shot.Width, Picture::Width))] = x;
        if (std::count(rowOf.begin(), rowOf.end(), -1) ||
            std::count(columnOf.begin(), columnOf.end(), -1))
            continue;
        std::vector<uint8_t> picture(size_t(Picture::Width) * Picture::Height);
        for (int y = 0; y < Picture::Height; ++y)
            for (int x = 0; x < Picture::Width; ++x) {
                auto found = indices.find(shot.At(columnOf[size_t(x)], rowOf[size_t(y)]));
                if (found == indices.end()) return {};
                picture[size_t(y) * Picture::Width + x] = found->second;
            }
        bool wrong = false;
        for (int y = 0; y < shot.Height && !wrong; ++y) {
            int row = source(y, shot.Height, Picture::Height);
            for (int x = 0; x < shot.Width && !wrong; ++x) {
                int i = picture[size_t(row) * Picture::Width +
                                size_t(source(x, shot.Width, Picture::Width))];
                wrong = shot.At(x, y) != AsShown(DacColour(dac, i), depth);
            }
        }
        if (!wrong) return picture;
    }
    return {};
}

// Frame after frame, the window shows exactly the frames the demo presents, in their order, dot
// for dot as nearest-neighbour scaling gives them. The start angles come from the time of day
// when the program starts: the first picture shown is looked for in the periods of every seed
// from the test's start to then. A screenshot taken while the window was between two frames
// (or wrong) matches none: it is taken again, and too few matches fail the test. The same with
// --vsync, where the window presents from a thread of its own at the display's pace (where
// something waits for it), and at the display's depths: on X at 16 bits the window's surface
// holds the high bits of each colour, at 30 bits no surface is offered and a renderer draws.
class WindowFramesTest : public WindowTest,
                         public ::testing::WithParamInterface<std::tuple<std::string, int>> {
  protected:
    int Depth() const override { return std::get<1>(GetParam()); }
};

TEST_P(WindowFramesTest, ShowsEachFrameThatThePcPresents) {
    const std::array<uint8_t, 768> dac = RunPeriod(0, nullptr).Dac;
    const auto indices = ColourIndices(dac, Depth());
    int64_t started = HundredthsNow();
    std::vector<std::string> options;
    if (std::get<0>(GetParam()) == "Vsync") options.push_back("--vsync");
    StartCube("", {"TZ=UTC"}, options);
    WaitForCube();

    std::vector<uint8_t> first;
    for (auto end = Clock::now() + 10s; first.empty() && Clock::now() < end;)
        first = ShownPicture(Screenshot(), indices, dac, Depth());
    ASSERT_FALSE(first.empty()) << "no screenshot was a whole picture of the face palette";
    int64_t seen = HundredthsNow();
    std::optional<Recorder> period;
    for (int64_t t = started - 1; t <= seen && !period; ++t) {
        Recorder found = RunPeriod(SeedAt(t), &first);
        if (found.Found >= 0) period = RunPeriod(SeedAt(t), nullptr);
    }
    ASSERT_TRUE(period) << "the first picture is no frame of the demo from any start time";
    std::map<std::vector<uint8_t>, int> number;
    for (int i = 0; i < Period; ++i) number.emplace(period->Frames[size_t(i)], i);
    ASSERT_EQ(number.size(), size_t(Period)) << "the demo's frames are not told apart";

    std::vector<int> shown;
    int unmatched = 0;
    for (auto end = Clock::now() + 30s; Clock::now() < end && shown.size() < 8;) {
        Shot shot = Screenshot();
        ASSERT_EQ(shot.Width, 960);
        ASSERT_EQ(shot.Height, 720);
        auto found = number.find(ShownPicture(shot, indices, dac, Depth()));
        if (found == number.end()) {
            ++unmatched;
            continue;
        }
        if (!shown.empty() && found->second == shown.back()) continue;
        // A screenshot takes far less than half a period: the frame shown since the last one
        // is a later one.
        if (!shown.empty()) {
            ASSERT_LT((found->second - shown.back() + Period) % Period, Period / 2)
                << "the window went back from frame " << shown.back() << " to " << found->second;
        }
        shown.push_back(found->second);
    }
    EXPECT_GE(shown.size(), 8u) << "the window showed " << shown.size() << " of the demo's frames ("
                                << unmatched << " screenshots were none of them)";
    ASSERT_TRUE(Key("Escape"));
    ASSERT_TRUE(WaitForText());
    Key("space");
    EXPECT_EQ(cube_->Wait(10s), 0);
}

// The picture in a window of a given size: the 4:3 picture, dot for dot as nearest-neighbour
// scaling gives it, in its area and black all around. Several screenshots may be needed, as one
// can be taken between two frames.
::testing::AssertionResult ShowsThePictureIn(int width, int height,
                                             const std::function<Shot()>& screenshot) {
    const std::array<uint8_t, 768> dac = RunPeriod(0, nullptr).Dac;
    const auto indices = ColourIndices(dac, 24);
    Shot shot;
    for (auto end = Clock::now() + 10s; Clock::now() < end;) {
        shot = screenshot();
        if (shot.Width != width || shot.Height != height) continue;
        Area area = PictureAreaOf(shot);
        bool black = true;
        for (int y = 0; y < shot.Height && black; ++y)
            for (int x = 0; x < shot.Width && black; ++x)
                if (x < area.X || x >= area.X + area.Width || y < area.Y ||
                    y >= area.Y + area.Height)
                    black = shot.At(x, y) == std::array<uint8_t, 3>{0, 0, 0};
        if (black && !ShownPicture(Crop(shot, area), indices, dac, 24).empty())
            return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "no screenshot of " << width << " x " << height << " showed the picture at 4:3 (last "
           << shot.Width << " x " << shot.Height << ")";
}

// Resizing the window keeps the picture at 4:3, as large as fits: twice the picture's width
// with a band below, then with bands beside it, then once in a tall window.
TEST_F(WindowTest, ResizingKeepsTheFourToThreePicture) {
    StartCube();
    WaitForCube();
    for (auto [width, height] : {std::pair{800, 700}, {1100, 500}, {400, 600}}) {
        ASSERT_TRUE(display_->Resize(width, height));
        EXPECT_TRUE(ShowsThePictureIn(width, height, [&] { return Screenshot(); }));
    }
    ASSERT_TRUE(Key("Escape"));
    ASSERT_TRUE(WaitForText());
    Key("space");
    EXPECT_EQ(cube_->Wait(10s), 0);
}

#ifdef CUBE_TEST_FULL_SCREEN
// F11 makes the window fill the screen (1280 x 1024: the picture 1280 x 960 between two bands),
// Alt+Enter brings it back to its size. A bare X server has no window manager to do either.
TEST_F(WindowTest, FullScreenAndBack) {
    StartCube();
    WaitForCube();
    ASSERT_TRUE(Key("F11"));
    EXPECT_TRUE(ShowsThePictureIn(1280, 1024, [&] { return Screenshot(); }));
    ASSERT_TRUE(Key("alt+Return"));
    EXPECT_TRUE(ShowsThePictureIn(960, 720, [&] { return Screenshot(); }));
    ASSERT_TRUE(Key("Escape"));
    ASSERT_TRUE(WaitForText());
    Key("space");
    EXPECT_EQ(cube_->Wait(10s), 0);
}
#endif

INSTANTIATE_TEST_SUITE_P(Pacing, WindowFramesTest,
                         ::testing::Combine(::testing::Values("Default", "Vsync"),
                                            ::testing::ValuesIn(DisplayDepths())),
                         [](const auto& info) {
                             return std::get<0>(info.param) + "At" +
                                    std::to_string(std::get<1>(info.param)) + "Bits";
                         });

}  // namespace
