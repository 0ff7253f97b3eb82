// The terminal front end: the demo on the virtual PC in real time, drawn with chafa in the
// terminal it was started from, with the terminal's keys as the PC's keyboard.
//
// The program runs on the main thread; a writer thread turns the latest picture into output.
// The two meet in a one-picture mailbox, so when the terminal is slower than the display the
// writer simply finds a newer picture waiting and the pictures in between are never drawn.
#include <chafa.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "driver/driver.h"
#include "frontend/front_end.h"
#include "frontend/signals.h"
#include "frontend/terminal_draw.h"
#include "frontend/terminal_keys.h"
#include "host/machine.h"
#include "render/screen.h"

extern char** environ;

namespace {

// What has to be put back, kept where the crash handler can reach it.
struct TerminalState {
    int input = STDIN_FILENO;
    int output = -1;
    bool ownOutput = false;
    termios modes{};
    volatile std::sig_atomic_t rawModes = 0;
    volatile std::sig_atomic_t alternateScreen = 0;
    volatile std::sig_atomic_t cursorHidden = 0;
};
TerminalState Tty;

volatile std::sig_atomic_t Resized = 0;

constexpr int CrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};
struct sigaction PreviousCrash[std::size(CrashSignals)];
struct sigaction PreviousResize;

int64_t Milliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Writes everything unless the terminal stays blocked past the deadline or gives up; only
// async-signal-safe calls, so the crash handler can use it too.
bool WriteAll(int fd, const char* data, size_t length, int timeoutMs,
              const std::atomic<bool>* abandon = nullptr) {
    int waited = 0;
    while (length > 0) {
        ssize_t n = write(fd, data, length);
        if (n > 0) {
            data += n;
            length -= size_t(n);
            waited = 0;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
        if (waited >= timeoutMs || (abandon && abandon->load())) return false;
        pollfd p{fd, POLLOUT, 0};
        poll(&p, 1, 10);
        waited += 10;
    }
    return true;
}

// Puts the terminal back as it was found: out of the alternate screen, colours reset, cursor
// shown, the original modes. Safe in a signal handler.
void RestoreTerminal() {
    if (Tty.output >= 0) {
        char sequence[32] = "";
        size_t n = 0;
        auto add = [&](const char* s) {
            while (*s) sequence[n++] = *s++;
        };
        if (Tty.alternateScreen) add("\x1b[?1049l");
        add("\x1b[0m");
        if (Tty.cursorHidden) add("\x1b[?25h");
        WriteAll(Tty.output, sequence, n, 500);
        Tty.alternateScreen = 0;
        Tty.cursorHidden = 0;
    }
    if (Tty.rawModes) {
        tcsetattr(Tty.input, TCSANOW, &Tty.modes);
        Tty.rawModes = 0;
    }
}

void OnCrash(int signal) {
    RestoreTerminal();
    // The handler was reset on entry: raised again, the signal does what it would have done.
    raise(signal);
}

void OnResize(int) {
    Resized = 1;
}

void InstallTerminalSignals() {
    struct sigaction crash {};
    crash.sa_handler = OnCrash;
    crash.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigemptyset(&crash.sa_mask);
    for (size_t i = 0; i < std::size(CrashSignals); ++i)
        sigaction(CrashSignals[i], &crash, &PreviousCrash[i]);
    struct sigaction resize {};
    resize.sa_handler = OnResize;
    sigemptyset(&resize.sa_mask);
    sigaction(SIGWINCH, &resize, &PreviousResize);
}

void RemoveTerminalSignals() {
    for (size_t i = 0; i < std::size(CrashSignals); ++i)
        sigaction(CrashSignals[i], &PreviousCrash[i], nullptr);
    sigaction(SIGWINCH, &PreviousResize, nullptr);
}

// Keys as they are typed: no line editing, no echo, no signals from Ctrl-C or Ctrl-Z
// (the PC reads them as characters), no flow control, reads that never wait.
bool EnterRawModes() {
    if (tcgetattr(Tty.input, &Tty.modes) != 0) return false;
    termios raw = Tty.modes;
    raw.c_iflag &=
        ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
    raw.c_lflag &= ~tcflag_t(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    Tty.rawModes = 1;
    return tcsetattr(Tty.input, TCSANOW, &raw) == 0;
}

// The terminal's size in cells and the shape of a cell.
struct TerminalSize {
    int Columns = 80, Rows = 24;
    int CellWidth = 0, CellHeight = 0;  // pixels, 0 when the terminal does not tell
};

TerminalSize MeasureTerminal() {
    TerminalSize size;
    winsize ws{};
    if (ioctl(Tty.output, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        size.Columns = ws.ws_col;
        size.Rows = ws.ws_row;
        if (ws.ws_xpixel > 0 && ws.ws_ypixel > 0) {
            size.CellWidth = ws.ws_xpixel / ws.ws_col;
            size.CellHeight = ws.ws_ypixel / ws.ws_row;
        }
    }
    return size;
}

// Turns pictures into terminal output on its own thread.
class Writer {
  public:
    Writer() : slot_(std::make_unique<Picture>()), work_(std::make_unique<Picture>()) {
        termInfo_ = chafa_term_db_detect(chafa_term_db_get_default(), environ);
        if (chafa_term_info_have_seq(termInfo_, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1)) {
            pixelMode_ = CHAFA_PIXEL_MODE_KITTY;
        } else if (chafa_term_info_have_seq(termInfo_, CHAFA_TERM_SEQ_BEGIN_SIXELS)) {
            pixelMode_ = CHAFA_PIXEL_MODE_SIXELS;
        }
        if (chafa_term_info_have_seq(termInfo_, CHAFA_TERM_SEQ_SET_COLOR_FGBG_DIRECT)) {
            colours_ = Colours::Direct;
        } else if (chafa_term_info_have_seq(termInfo_, CHAFA_TERM_SEQ_SET_COLOR_FG_256)) {
            colours_ = Colours::Indexed256;
        } else {
            colours_ = Colours::Indexed16;
        }
        rgb_.resize(320 * 200 * 3);
        thread_ = std::thread([this] { Run(); });
    }

    ~Writer() {
        Finish(0);
        if (canvas_) chafa_canvas_unref(canvas_);
        chafa_term_info_unref(termInfo_);
    }

    // From the program's thread: the newest picture replaces any still waiting.
    void Post(const Picture& picture, bool textIsOurs) {
        std::lock_guard lock(mutex_);
        *slot_ = picture;
        pending_ = true;
        pendingTextIsOurs_ = textIsOurs;
        wake_.notify_one();
    }

    // Draws what is waiting, then stops; gives up on a terminal blocked past the deadline.
    void Finish(int timeoutMs) {
        if (!thread_.joinable()) return;
        {
            std::unique_lock lock(mutex_);
            stopping_ = true;
            wake_.notify_one();
            if (!wake_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                [&] { return finished_; }))
                abandon_ = true;
        }
        thread_.join();
    }

  private:
    void Run() {
        while (true) {
            bool textIsOurs = false;
            {
                std::unique_lock lock(mutex_);
                wake_.wait_for(lock, std::chrono::milliseconds(50),
                               [&] { return pending_ || stopping_ || Resized; });
                if (pending_) {
                    std::swap(slot_, work_);
                    pending_ = false;
                    textIsOurs = pendingTextIsOurs_;
                    have_ = true;
                } else if (stopping_) {
                    finished_ = true;
                    wake_.notify_all();
                    return;
                } else if (!Resized) {
                    continue;
                }
            }
            if (Resized) {
                Resized = 0;
                size_ = MeasureTerminal();
                cells_.Invalidate();
                shownValid_ = false;
                if (Tty.alternateScreen) Send("\x1b[0m\x1b[2J");
            }
            if (have_) Draw(*work_, textIsOurs || textIsOurs_);
            textIsOurs_ = textIsOurs_ || textIsOurs;
        }
    }

    void Send(const std::string& text) {
        if (!WriteAll(Tty.output, text.data(), text.size(), 1000, &abandon_)) {
            // Half a sequence may have gone out: draw everything anew next time.
            cells_.Invalidate();
            shownValid_ = false;
        }
    }

    void Draw(const Picture& picture, bool textIsOurs) {
        if (picture.Graphics) {
            DrawGraphics(picture);
        } else if (textIsOurs) {
            DrawText(picture);
        }
    }

    void DrawGraphics(const Picture& picture) {
        std::string out;
        if (!Tty.alternateScreen) {
            // The alternate screen keeps the user's screen to come back to.
            Tty.alternateScreen = 1;
            Tty.cursorHidden = 1;
            out += "\x1b[?1049h\x1b[?25l\x1b[0m\x1b[2J";
            cells_.Invalidate();
            shownValid_ = false;
        }
        if (shownValid_ && shown_.Graphics && shown_.Pixels == picture.Pixels &&
            shown_.Dac == picture.Dac)
            return;
        shown_.Graphics = true;
        shown_.Pixels = picture.Pixels;
        shown_.Dac = picture.Dac;
        shownValid_ = true;

        for (size_t i = 0; i < picture.Pixels.size(); ++i) {
            const uint8_t* c = &picture.Dac[picture.Pixels[i] * 3];
            rgb_[i * 3] = DacLevel(c[0]);
            rgb_[i * 3 + 1] = DacLevel(c[1]);
            rgb_[i * 3 + 2] = DacLevel(c[2]);
        }
        Placement at = PrepareCanvas();
        chafa_canvas_draw_all_pixels(canvas_, CHAFA_PIXEL_RGB8, rgb_.data(), 320, 200, 320 * 3);
        if (pixelMode_ == CHAFA_PIXEL_MODE_SYMBOLS) {
            ReadCells(at);
            out += cells_.Update(frame_, at, colours_);
        } else {
            out += "\x1b[" + std::to_string(at.Row + 1) + ";" + std::to_string(at.Column + 1) + "H";
            // Kitty keeps every image it is sent; let go of the previous frame's.
            if (pixelMode_ == CHAFA_PIXEL_MODE_KITTY) out += "\x1b_Ga=d,d=A,q=2\x1b\\";
            GString* image = chafa_canvas_print(canvas_, termInfo_);
            out.append(image->str, image->len);
            g_string_free(image, TRUE);
        }
        out += "\x1b[0m";
        Send(out);
    }

    void DrawText(const Picture& picture) {
        std::string out;
        if (Tty.alternateScreen) {
            // Back to the user's screen, cleared, as the PC's mode set clears its screen.
            out += "\x1b[?1049l\x1b[0m\x1b[2J\x1b[H";
            Tty.alternateScreen = 0;
            shownValid_ = false;
        }
        if (shownValid_ && !shown_.Graphics && shown_.Text == picture.Text &&
            shown_.CursorRow == picture.CursorRow && shown_.CursorColumn == picture.CursorColumn &&
            shown_.CursorVisible == picture.CursorVisible)
            return;
        shown_ = picture;
        shownValid_ = true;
        out += "\x1b[H";
        out += TextScreenOutput(picture);
        if (picture.CursorVisible == bool(Tty.cursorHidden)) {
            out += picture.CursorVisible ? "\x1b[?25h" : "\x1b[?25l";
            Tty.cursorHidden = !picture.CursorVisible;
        }
        Send(out);
    }

    // The canvas for the picture's place in the terminal as it is now.
    Placement PrepareCanvas() {
        int cellWidth = size_.CellWidth, cellHeight = size_.CellHeight;
        double aspect = cellWidth > 0 ? double(cellHeight) / cellWidth : 2.0;
        Placement at = FitPicture(size_.Columns, size_.Rows, aspect);
        if (canvas_ && at.Width == at_.Width && at.Height == at_.Height) {
            at_ = at;
            return at;
        }
        if (canvas_) chafa_canvas_unref(canvas_);
        ChafaCanvasConfig* config = chafa_canvas_config_new();
        chafa_canvas_config_set_geometry(config, at.Width, at.Height);
        chafa_canvas_config_set_pixel_mode(config, pixelMode_);
        chafa_canvas_config_set_canvas_mode(
            config, colours_ == Colours::Direct       ? CHAFA_CANVAS_MODE_TRUECOLOR
                    : colours_ == Colours::Indexed256 ? CHAFA_CANVAS_MODE_INDEXED_240
                                                      : CHAFA_CANVAS_MODE_INDEXED_16);
        // Flat shades: dithering would only add noise and bytes.
        chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
        chafa_canvas_config_set_work_factor(config, 0.3f);
        if (pixelMode_ == CHAFA_PIXEL_MODE_SIXELS) {
            // Sixels are shown pixel for pixel, so the image is as large as its cells.
            chafa_canvas_config_set_cell_geometry(config, cellWidth > 0 ? cellWidth : 10,
                                                  cellHeight > 0 ? cellHeight : 20);
        } else if (pixelMode_ == CHAFA_PIXEL_MODE_KITTY) {
            // The terminal scales the image to its cells: send it near the picture's own size.
            chafa_canvas_config_set_cell_geometry(config, (320 + at.Width - 1) / at.Width,
                                                  (240 + at.Height - 1) / at.Height);
        } else {
            ChafaSymbolMap* symbols = chafa_symbol_map_new();
            chafa_symbol_map_add_by_tags(
                symbols, ChafaSymbolTags(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_SPACE));
            chafa_symbol_map_remove_by_tags(
                symbols, ChafaSymbolTags(CHAFA_SYMBOL_TAG_WIDE | CHAFA_SYMBOL_TAG_BAD));
            chafa_canvas_config_set_symbol_map(config, symbols);
            chafa_symbol_map_unref(symbols);
        }
        canvas_ = chafa_canvas_new(config);
        chafa_canvas_config_unref(config);
        at_ = at;
        cells_.Invalidate();
        return at;
    }

    void ReadCells(const Placement& at) {
        frame_.resize(size_t(at.Width) * at.Height);
        bool raw = colours_ != Colours::Direct;
        for (int y = 0; y < at.Height; ++y) {
            for (int x = 0; x < at.Width; ++x) {
                Cell& cell = frame_[size_t(y) * at.Width + x];
                cell.Symbol = chafa_canvas_get_char_at(canvas_, x, y);
                gint fg = 0, bg = 0;
                if (raw) {
                    chafa_canvas_get_raw_colors_at(canvas_, x, y, &fg, &bg);
                } else {
                    chafa_canvas_get_colors_at(canvas_, x, y, &fg, &bg);
                }
                cell.Foreground = uint32_t(fg < 0 ? 0 : fg) & 0xFFFFFF;
                cell.Background = uint32_t(bg < 0 ? 0 : bg) & 0xFFFFFF;
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::unique_ptr<Picture> slot_, work_;
    bool pending_ = false, pendingTextIsOurs_ = false, stopping_ = false, finished_ = false;
    std::atomic<bool> abandon_{false};
    std::thread thread_;

    // The writer thread's own.
    bool have_ = false, textIsOurs_ = false;
    TerminalSize size_ = MeasureTerminal();
    ChafaTermInfo* termInfo_ = nullptr;
    ChafaPixelMode pixelMode_ = CHAFA_PIXEL_MODE_SYMBOLS;
    Colours colours_ = Colours::Direct;
    ChafaCanvas* canvas_ = nullptr;
    Placement at_;
    std::vector<uint8_t> rgb_;
    std::vector<Cell> frame_;
    CellScreen cells_;
    Picture shown_;
    bool shownValid_ = false;
};

}  // namespace

bool TerminalAvailable() {
    return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
}

int RunTerminal(const FrontEndOptions&) {
    // A description of the terminal of our own, so that making it non-blocking touches no one
    // else's.
    Tty.output = -1;
    if (const char* name = ttyname(STDOUT_FILENO))
        Tty.output = open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    Tty.ownOutput = Tty.output >= 0;
    if (!Tty.ownOutput) Tty.output = STDOUT_FILENO;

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
        RealClock clock;
        Machine machine(clock);
        KeyDecoder keys(std::getenv("TERM"));
        Writer writer;
        bool textIsOurs = false;  // the program has set a mode: the terminal's screen is the PC's

        machine.vga.OnModeSet = [&](uint8_t) { textIsOurs = true; };
        machine.vga.OnRefresh = [&](const Picture& picture) {
            if (picture.Fresh) writer.Post(picture, textIsOurs);
        };
        machine.OnStandardOutput = [&](std::string_view text) { standardOutput += text; };
        machine.OnKeyboardPoll = [&] {
            if (TakeBreakSignal()) machine.keyboard.RaiseBreak();
            char bytes[256];
            ssize_t n;
            while ((n = read(Tty.input, bytes, sizeof bytes)) > 0) keys.Feed(bytes, size_t(n));
            for (Keystroke key : keys.Take(Milliseconds())) machine.keyboard.Push(key);
        };

        code = RunProgram(machine, MainProgram);
        // What the display shows when the program has ended stays on the screen.
        Picture last;
        machine.vga.Snapshot(last);
        if (!last.Graphics) writer.Post(last, textIsOurs);
        writer.Finish(2000);
    }
    RestoreTerminal();
    RemoveTerminalSignals();
    if (Tty.ownOutput) close(Tty.output);
    Tty.output = -1;
    if (!standardOutput.empty()) {
        std::fwrite(standardOutput.data(), 1, standardOutput.size(), stdout);
        std::fflush(stdout);
    }
    return code;
}
