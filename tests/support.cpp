/*
 * Runs a test's closure, or the demo itself, as the program; RunBody takes no arguments, so Body
 * carries the closure.
 */
#include "tests/support.h"

#include "driver/driver.h"
#include "platform/platform.h"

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
