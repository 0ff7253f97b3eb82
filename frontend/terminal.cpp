// The terminal front end: the demo on the virtual PC in real time, drawn with chafa in the
// terminal it was started from, with the terminal's keys as the PC's keyboard. The tty's state
// is in tty.cpp, the writer thread in terminal_writer.cpp, the painting in terminal_painter.cpp.
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "frontend/front_ends.h"
#include "frontend/signals.h"
#include "frontend/terminal_keys.h"
#include "frontend/terminal_painter.h"
#include "frontend/terminal_writer.h"
#include "frontend/tty.h"
#include "host/machine.h"
#include "port/front_end.h"

extern char** environ;

namespace {

int64_t Milliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The painter's output: the terminal itself, its state recorded for restoring.
class TtyOutput : public TerminalOutput {
  public:
    void Record(bool alternateScreen, bool cursorHidden) override {
        Tty.alternateScreen = alternateScreen;
        Tty.cursorHidden = cursorHidden;
    }
    bool Write(const std::string& text) override {
        if (Tty.restored) return true;
        return WriteAll(Tty.output, text.data(), text.size(), 1000, &Abandon);
    }
    std::atomic<bool> Abandon{false};
};

// The program's side: pictures to the writer, the terminal's keys to the PC, the program's
// output kept until the terminal is the user's again.
class TerminalFrontEnd : public FrontEnd {
  public:
    explicit TerminalFrontEnd(TerminalWriter& writer)
        : writer_(writer), keys_(std::getenv("TERM")) {}

    void Show(const Picture& picture) override {
        // Once the program has set a mode, the terminal's screen is the PC's.
        if (picture.Graphics) textIsOurs_ = true;
        if (picture.Fresh) writer_.Post(picture, textIsOurs_);
    }

    void PollKeys(Keyboard& keyboard) override {
        if (TakeBreakSignal()) keyboard.RaiseBreak();
        char bytes[256];
        ssize_t n;
        while ((n = read(Tty.input, bytes, sizeof bytes)) > 0) keys_.Feed(bytes, size_t(n));
        for (Keystroke key : keys_.Take(Milliseconds())) {
            if (IsPauseKey(key))
                keyboard.PressPause();
            else
                keyboard.Push(key);
        }
    }

    // Paused: block on the keys, waking now and then for a signal another thread took.
    void WaitForKeys() override {
        pollfd in{Tty.input, POLLIN, 0};
        poll(&in, 1, keys_.Holding() ? KeyDecoder::WaitTime : 100);
    }

    void Output(std::string_view text) override { standardOutput_ += text; }

    // What the display shows at the end stays on the screen: the writer draws what is waiting.
    int AfterEnd(Machine&, int code) override {
        writer_.Finish(2000);
        return code;
    }

    const std::string& StandardOutput() const { return standardOutput_; }

  private:
    TerminalWriter& writer_;
    KeyDecoder keys_;
    bool textIsOurs_ = false;
    std::string standardOutput_;
};

}  // namespace

bool TerminalAvailable() {
    return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
}

int RunTerminal(const FrontEndOptions&, ProgramEntry entry) {
    OpenTerminalOutput();
    InstallBreakSignals();
    InstallTerminalSignals();
    if (!EnterRawModes()) {
        RestoreTerminal();
        RemoveTerminalSignals();
        std::fputs("cube: cannot set up the terminal\n", stderr);
        return 1;
    }

    int code = 0;
    std::string standardOutput;
    {
        // A frame's few changed cells are less work than waking chafa's thread pool for them.
        chafa_set_n_threads(1);
        ChafaTermInfo* info = chafa_term_db_detect(chafa_term_db_get_default(), environ);
        TtyOutput output;
        TerminalPainter painter(output, info, KindOf(info), MeasureTerminal());
        chafa_term_info_unref(info);
        TerminalWriter writer(painter, Resized, MeasureTerminal, output.Abandon);
        RealClock clock;
        Machine machine(clock);
        TerminalFrontEnd frontEnd(writer);
        code = Run(machine, entry, frontEnd);
        standardOutput = frontEnd.StandardOutput();
    }
    RestoreTerminal();
    RemoveTerminalSignals();
    CloseTerminalOutput();
    if (!standardOutput.empty()) {
        std::fwrite(standardOutput.data(), 1, standardOutput.size(), stdout);
        std::fflush(stdout);
    }
    return code;
}
