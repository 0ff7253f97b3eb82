// cube-soak: the demo itself on the virtual PC (the virtual clock, so nothing waits) for a long run
// with a key typed every few frames, letters and extended keys alike, and Escape only in the last
// frame. It must end with the credits and exit code 0, having read every frame's key, given back
// its buffer and kept its memory flat; it prints the peak memory and the frames per second.
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "port/front_end.h"
#include "program/driver/driver.h"
#include "virtual_pc/machine.h"

namespace {

// What a person might type while the cube spins: letters, digits, space, Enter, Backspace, Tab,
// the arrows and a function key (extended: 0 and then the scan code).
constexpr Keystroke Typed[] = {
    {0x1E, 'a'}, {0x30, 'b'}, {0x02, '1'}, {0x39, ' '}, {0x1C, '\r'}, {0x0E, 0x08}, {0x0F, '\t'},
    {0x48, 0},   {0x50, 0},   {0x4B, 0},   {0x4D, 0},   {0x3B, 0},    {0x10, 'Q'},
};
constexpr Keystroke Escape = {0x01, 27};

long PeakKib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

bool Number(const char* text, long& out) {
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (end == text || *end || value < 1) return false;
    out = value;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    long frames = 1'000'000, every = 5;
    for (int i = 1; i < argc; ++i) {
        bool ok = i + 1 < argc;
        if (ok && !std::strcmp(argv[i], "--frames"))
            ok = Number(argv[++i], frames);
        else if (ok && !std::strcmp(argv[i], "--every"))
            ok = Number(argv[++i], every);
        else
            ok = false;
        if (!ok) {
            std::fprintf(stderr,
                         "usage: cube-soak [--frames N] [--every K]  (a key every K frames)\n");
            return 2;
        }
    }

    VirtualClock clock;
    Machine machine(clock);
    long polls = 0, typed = 0, lost = 0, fresh = 0;
    long early = 0;  // peak memory once the run has settled in
    constexpr long SettledAt = 1000;
    FrontEndFunctions typist;
    typist.OnShow = [&](const Picture& picture) { fresh += picture.Fresh && picture.Graphics; };
    // The demo polls the keyboard once per frame: the poll of frame n types that frame's key.
    typist.OnPollKeys = [&](Keyboard& keyboard) {
        ++polls;
        if (polls == SettledAt) early = PeakKib();
        if (polls == frames) {
            lost += !keyboard.Push(Escape);
        } else if (polls < frames && polls % every == 0) {
            lost += !keyboard.Push(Typed[(polls / every) % std::size(Typed)]);
            ++typed;
        }
    };

    auto start = std::chrono::steady_clock::now();
    int code = Run(machine, MainProgram, typist);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    long peak = PeakKib();
    if (!early) early = peak;

    std::string screen = TextScreen(machine);
    bool credits = machine.vga.Mode() == 3 && screen.find_first_not_of(" \n") != std::string::npos;
    std::printf("frames %ld, keys typed %ld (lost %ld), fresh pictures %ld, exit code %d\n", polls,
                typed, lost, fresh, code);
    std::printf("%.1f s, %.0f frames/s; peak RSS %ld KiB (%ld KiB after %ld frames)\n", seconds,
                polls / seconds, peak, early, SettledAt);

    bool ok = true;
    auto check = [&](bool good, const char* what) {
        if (!good) std::printf("FAILED: %s\n", what);
        ok = ok && good;
    };
    check(code == 0, "the demo ends with exit code 0");
    check(polls == frames, "the demo ends in the frame whose poll typed Escape");
    check(lost == 0, "no keystroke is lost: the demo reads faster than it is typed to");
    check(fresh >= frames - 1, "every frame reaches the screen");
    check(machine.heap.BlocksInUse() == 0, "the frame buffer is given back");
    check(credits, "the credits are on the text screen");
    // The run settles within its first frames: after that the memory must not grow (a little
    // slack for the allocator's bookkeeping).
    check(peak - early <= 1024, "memory stays flat after the first frames");
    return ok ? 0 : 1;
}
