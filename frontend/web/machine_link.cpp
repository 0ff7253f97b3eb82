#include "frontend/web/machine_link.h"

#include <memory>

#include "driver/driver.h"
#include "host/machine.h"

void RunOnMachine(const RunSettings& settings, Clock& clock, bool realTime, Page& page) {
    // The machine's memory is far too big for the stack.
    static std::unique_ptr<Machine> pc;
    pc = std::make_unique<Machine>(clock);
    if (settings.Memory) pc->heap.SetCapacity(*settings.Memory);
    for (const auto& angle : settings.Angles)
        if (angle) pc->random.Force(*angle);
    pc->vga.OnRefresh = [&](const Picture& picture) { page.Show(picture); };
    // The frame loop polls the keyboard once a pass, so the n-th poll belongs to pass n.
    long pass = 0;
    pc->OnKeyboardPoll = [&] {
        page.PollKeys(pc->keyboard);
        if (++pass == settings.Frames) pc->keyboard.Push({0x01, 27});
    };
    pc->OnStandardOutput = [&](std::string_view text) { page.Output(text); };

    int code = RunProgram(*pc, MainProgram);
    // The display goes on after the program: let it show what was left in its memory.
    clock.SleepUntil(clock.Now() + Vga::RefreshPeriod);
    pc->vga.CatchUp();
    page.Ended(code, TextScreen(*pc));
    if (!realTime) return;
    // The credits stay, with the cursor blinking at the VGA's pace.
    for (;;) {
        clock.SleepUntil(clock.Now() + 16 * Vga::RefreshPeriod);
        pc->vga.CatchUp();
    }
}
