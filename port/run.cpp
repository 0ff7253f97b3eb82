#include "port/front_end.h"

int Run(Machine& machine, ProgramEntry entry, FrontEnd& frontEnd) {
    machine.vga.OnRefresh = [&](const Picture& picture) { frontEnd.Show(picture); };
    machine.OnKeyboardPoll = [&] { frontEnd.PollKeys(machine.keyboard); };
    machine.OnKeyboardWait = [&] { frontEnd.WaitForKeys(); };
    machine.OnStandardOutput = [&](std::string_view text) { frontEnd.Output(text); };
    int code = RunProgram(machine, entry);
    // The display goes on after the program: one more refresh shows what was left in its memory.
    machine.clock.SleepUntil(machine.clock.Now() + Vga::RefreshPeriod);
    machine.vga.CatchUp();
    code = frontEnd.AfterEnd(machine, code);
    machine.vga.OnRefresh = nullptr;
    machine.OnKeyboardPoll = nullptr;
    machine.OnKeyboardWait = nullptr;
    machine.OnStandardOutput = nullptr;
    return code;
}
