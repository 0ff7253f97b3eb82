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
