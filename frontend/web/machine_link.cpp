#include "frontend/web/machine_link.h"

#include <memory>

#include "port/front_end.h"
#include "program/driver/driver.h"
#include "virtual_pc/machine.h"

namespace {

// The page as the virtual PC's front end, with the test hook that types Escape in pass N.
class PageFrontEnd : public FrontEnd {
  public:
    PageFrontEnd(Page& page, long frames, bool realTime)
        : page_(page), frames_(frames), realTime_(realTime) {}

    void Show(const Picture& picture) override { page_.Show(picture); }
    // The frame loop polls the keyboard once a pass, so the n-th poll belongs to pass n.
    void PollKeys(Keyboard& keyboard) override {
        page_.PollKeys(keyboard);
        if (++pass_ == frames_) keyboard.Push({0x01, 27});
        page_.Held(keyboard.Paused());
        if (!realTime_) page_.Busy();
    }
    void WaitForKeys() override { page_.WaitForKeys(); }
    void Output(std::string_view text) override { page_.Output(text); }
    int AfterEnd(Machine& pc, int code) override {
        page_.Ended(code, TextScreen(pc));
        if (!realTime_) return code;
        // The credits stay, with the cursor blinking at the VGA's pace.
        for (;;) {
            pc.clock.SleepUntil(pc.clock.Now() + 16 * Vga::RefreshPeriod);
            pc.vga.CatchUp();
        }
    }

  private:
    Page& page_;
    long frames_, pass_ = 0;
    bool realTime_;
};

}  // namespace

void RunOnMachine(const RunSettings& settings, Clock& clock, bool realTime, Page& page) {
    // The machine's memory is far too big for the stack.
    static std::unique_ptr<Machine> pc;
    pc = std::make_unique<Machine>(clock);
    if (settings.Memory) pc->heap.SetCapacity(*settings.Memory);
    for (const auto& angle : settings.Angles)
        if (angle) pc->random.Force(*angle);
    PageFrontEnd frontEnd(page, settings.Frames, realTime);
    Run(*pc, MainProgram, frontEnd);
}
