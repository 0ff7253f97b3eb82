// The terminal front end: the demo on the virtual PC in real time, drawn with chafa in the
// terminal it was started from, with the terminal's keys as the PC's keyboard. The terminal's
// output and what it must be left as are in terminal_tty.cpp (its modes and job control in
// frontend/tty), the writer thread in terminal_writer.cpp, the painting in terminal_painter.cpp.
#include "frontend/terminal/terminal.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "frontend/screenshot.h"
#include "frontend/signals.h"
#include "frontend/standard_streams.h"
#include "frontend/terminal/terminal_choice.h"
#include "frontend/terminal/terminal_keys.h"
#include "frontend/terminal/terminal_painter.h"
#include "frontend/terminal/terminal_tty.h"
#include "frontend/terminal/terminal_writer.h"
#include "frontend/tty/job_control.h"
#include "frontend/tty/raw_modes.h"
#include "port/front_end.h"
#include "render/screen.h"
#include "virtual_pc/machine.h"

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
    void Retaken() override { Tty.restored = false; }
    std::atomic<bool> Abandon{false};
};

// The program's side: pictures to the writer, the terminal's keys to the PC, the program's
// output kept until the terminal is the user's again.
class TerminalFrontEnd : public FrontEnd {
  public:
    TerminalFrontEnd(TerminalWriter& writer, const char* term) : writer_(writer), keys_(term) {}

    void Show(const Picture& picture) override {
        // Once the program has set a mode, the terminal's screen is the PC's.
        if (picture.Graphics) textIsOurs_ = true;
        shown_ = picture;
        if (picture.Fresh) writer_.Post(picture, textIsOurs_);
    }

    void PollKeys(Keyboard& keyboard) override {
        if (TakeBreakSignal()) keyboard.RaiseBreak();
        if (TakeContinued() || awaitingForeground_) TakeUpAgain();
        char bytes[256];
        ssize_t n;
        // Keys are read only while the terminal is ours.
        while (InRawModes() && (n = ReadKeys(bytes, sizeof bytes)) > 0)
            keys_.Feed(bytes, size_t(n));
        for (Keystroke key : keys_.Take(Milliseconds())) {
            if (IsPauseKey(key)) {
                keyboard.PressPause();
                continue;
            }
            if (!IsScreenshotKey(key)) {
                keyboard.Push(key);
                continue;
            }
            // Its line waits until the terminal is the user's again.
            messages_ +=
                SaveScreenshot(shown_, CursorPhase(shown_.Refresh), BlinkPhase(shown_.Refresh)) +
                "\n";
        }
    }

    // Paused: block on the keys, waking now and then for a signal another thread took. A stop
    // and continue meanwhile is seen by PollKeys, which follows.
    void WaitForKeys() override {
        pollfd in{TtyInput, POLLIN, 0};
        poll(&in, 1, keys_.Holding() ? KeyDecoder::WaitTime : 100);
    }

    void Output(std::string_view text) override { standardOutput_ += text; }

    // What the display shows at the end stays on the screen: the writer draws what is waiting.
    int AfterEnd(Machine&, int code) override {
        writer_.Finish(2000);
        return code;
    }

    const std::string& StandardOutput() const { return standardOutput_; }
    const std::string& Messages() const { return messages_; }

  private:
    // After a continue: in the foreground the terminal is taken again and drawn anew. Continued
    // in the background, it is left to the shell (handing it back stops us again if it was still
    // ours) and taken once the shell brings us to the foreground, which needs no continue.
    void TakeUpAgain() {
        awaitingForeground_ = !InForeground();
        if (awaitingForeground_) {
            if (InRawModes()) RestoreTerminal();
        } else if (EnterRawModes()) {
            writer_.Retake();
        }
    }

    // A read that never waits, whatever modes the terminal was left in.
    static ssize_t ReadKeys(char* bytes, size_t size) {
        pollfd ready{TtyInput, POLLIN, 0};
        if (poll(&ready, 1, 0) != 1 || !(ready.revents & POLLIN)) return 0;
        return read(TtyInput, bytes, size);
    }

    bool awaitingForeground_ = false;
    TerminalWriter& writer_;
    KeyDecoder keys_;
    bool textIsOurs_ = false;
    std::string standardOutput_;
    std::string messages_;  // for stderr once the terminal is restored
    Picture shown_;         // the latest picture, for screenshots
};

// The terminal that `cube` was started from: none when standard input or output is not one.
bool TerminalAvailable() {
    return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
}

// The terminal's own options, and what they ask of it.
constexpr OptionName Options[] = {{"--format", true}, {"--colors", true}};
struct {
    TerminalFormat Format = TerminalFormat::Detect;
    TerminalColours Colours = TerminalColours::Detect;
} Asked;

bool TakeOption(const std::string& name, const std::string& value, std::string& why) {
    if (name == "--format" && !ParseTerminalFormat(value, Asked.Format)) {
        why = "--format takes symbols, sixel or kitty";
        return false;
    }
    if (name == "--colors" && !ParseTerminalColours(value, Asked.Colours)) {
        why = "--colors takes 16, 256 or full";
        return false;
    }
    return true;
}

std::string Describe() {
    return "In this terminal it would draw " + DescribeThisTerminal(environ) + ".";
}

int RunTerminal(ProgramEntry entry) {
    // TERM is read, and its type looked up in the terminal database, once for the whole run.
    const char* term = std::getenv("TERM");
    TerminalType type = LookUpTerminalType(term);
    std::string why = WhyNotDrawable(term, type);
    if (!why.empty()) {
        std::fprintf(stderr, "cube: this terminal cannot show the picture (%s); try --window\n",
                     why.c_str());
        return 1;
    }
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
    std::string standardOutput, messages;
    {
        // A frame's few changed cells are less work than waking chafa's thread pool for them.
        chafa_set_n_threads(1);
        TerminalSetup setup = SetUpTerminal(environ, type, Asked.Format, Asked.Colours);
        ChafaTermInfo* info = setup.Info;
        TtyOutput output;
        TerminalPainter painter(output, info, setup.Kind, MeasureTerminal());
        chafa_term_info_unref(info);
        TerminalWriter writer(painter, Resized, MeasureTerminal, output.Abandon);
        RealClock clock;
        Machine machine(clock);
        TerminalFrontEnd frontEnd(writer, term);
        code = Run(machine, entry, frontEnd);
        standardOutput = frontEnd.StandardOutput();
        messages = frontEnd.Messages();
    }
    RestoreTerminal();
    RemoveTerminalSignals();
    CloseTerminalOutput();
    std::fputs(messages.c_str(), stderr);
    if (!standardOutput.empty()) WriteDemoOutput(stdout, standardOutput);
    return code;
}

}  // namespace

const FrontEndEntry TerminalEntry{
    .Option = "--terminal",
    .Options = Options,
    .Take = TakeOption,
    .OptionsAreMine = "--format and --colors are for the terminal",
    .Describe = Describe,
    .Available = TerminalAvailable,
    .Unavailable = "standard input and output are not a terminal",
    .Missing = "no terminal",
    .Run = RunTerminal,
};
