#include "tests/support/support.h"

#include "platform/platform.h"
#include "program/driver/driver.h"

namespace {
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

std::vector<Picture> DemoFrames(int frames) {
    std::vector<Picture> shown;
    TestPc t;
    for (uint16_t angle : {40, 20, 10}) t.pc.random.Force(angle);
    int passes = 0;
    t.pc.OnKeyboardPoll = [&] {
        if (++passes == frames) t.pc.keyboard.Push({0x01, 27});
    };
    t.pc.vga.OnRefresh = [&](const Picture& p) {
        if (p.Graphics && p.Fresh) shown.push_back(p);
    };
    t.RunDemo();
    return shown;
}
