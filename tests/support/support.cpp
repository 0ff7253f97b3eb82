/*
 * Runs a caller's function or the demo itself on a TestPc, gathering what the demo shows through
 * hooks set before it starts.
 */
#include "tests/support/support.h"

#include "platform/platform.h"
#include "program/display/display.h"
#include "program/driver/driver.h"

namespace {
// RunBody takes no arguments, so Run hands it the body through this variable; a nested Run would
// replace it.
std::function<void()> Body;
void RunBody() {
    Body();
    Halt(0);
}
}  // namespace

int TestPc::Run(std::function<void()> body) {
    Body = std::move(body);
    int code = RunProgram(pc, RunBody);
    Body = nullptr;
    return code;
}

int TestPc::RunDemo() {
    return RunProgram(pc, MainProgram);
}

DemoShown ShowDemo(int frames, std::array<uint8_t, 3> angles) {
    DemoShown shown;
    TestPc t;
    for (uint8_t angle : angles) t.pc.random.Force(angle);
    int passes = 0;
    t.pc.OnKeyboardPoll = [&] {
        // The count is raised before the test: with frames = 1 the first poll types Escape, with 0
        // none does.
        if (++passes == frames) t.pc.keyboard.Push({0x01, 27});
    };
    t.pc.vga.OnRefresh = [&](const Picture& p) {
        if (p.Graphics && p.Fresh) shown.frames.push_back(p);
    };
    shown.code = t.RunDemo();
    t.pc.vga.Snapshot(shown.credits);
    return shown;
}

std::array<uint8_t, 768> DemoPalette() {
    TestPc t;
    t.Run([] {
        SetVideoMode(0x13);
        LoadFacePalette();
    });
    return t.pc.vga.Dac();
}
