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

#include <algorithm>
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
#include "frontend/terminal_symbols.h"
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
    std::atomic<bool> restored{false};  // from then on nothing more is drawn
};
TerminalState Tty;

// Set by SIGWINCH on whichever thread takes it; a lock-free atomic is safe in a handler.
std::atomic<bool> Resized{false};
static_assert(std::atomic<bool>::is_always_lock_free);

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
    Tty.restored = true;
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
    Resized = true;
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
        // A frame's few changed cells are less work than waking chafa's thread pool for them.
        chafa_set_n_threads(1);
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
        if (config_) chafa_canvas_config_unref(config_);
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
    static constexpr auto PictureInterval = std::chrono::microseconds(28'500);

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
            auto drawn = std::chrono::steady_clock::now();
            if (Resized.exchange(false)) {
                size_ = MeasureTerminal();
                cells_.Invalidate();
                shownValid_ = false;
                if (Tty.alternateScreen) Send("\x1b[0m\x1b[2J");
            }
            if (have_) {
                Draw(*work_, textIsOurs || textIsOurs_);
                // A terminal redraws far slower than a monitor: half the display's rate keeps the
                // motion smooth at a fraction of the work, and the newest picture is drawn next.
                if (work_->Graphics) std::this_thread::sleep_until(drawn + PictureInterval);
            }
            textIsOurs_ = textIsOurs_ || textIsOurs;
        }
    }

    void Send(const std::string& text) {
        if (Tty.restored) return;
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
        Placement at = Fit();
        bool whole = !shownValid_ || !shown_.Graphics || shown_.Dac != picture.Dac ||
                     at.Width != at_.Width || at.Height != at_.Height;
        at_ = at;
        CellBox box{0, 0, at.Width, at.Height};
        if (!whole)
            box = ChangedCells(shown_.Pixels.data(), picture.Pixels.data(), at.Width, at.Height,
                               changedRows_);
        if (box.Empty() && out.empty()) return;

        if (pixelMode_ == CHAFA_PIXEL_MODE_SYMBOLS) {
            if (whole) frame_.assign(size_t(at.Width) * at.Height, Cell{});
            if (!box.Empty()) DrawCells(whole ? nullptr : &shown_, picture, at, box);
            out += cells_.Update(frame_, at, colours_);
        } else {
            out += DrawImage(picture, at);
        }
        shown_.Graphics = true;
        shown_.Pixels = picture.Pixels;
        shown_.Dac = picture.Dac;
        shownValid_ = true;
        out += "\x1b[0m";
        Send(out);
    }

    // The picture's place in the terminal as it is now.
    Placement Fit() const {
        double aspect = size_.CellWidth > 0 ? double(size_.CellHeight) / size_.CellWidth : 2.0;
        return FitPicture(size_.Columns, size_.Rows, aspect);
    }

    // Symbols for the cells in the box that changed. Each cell is given exactly its own 8 x 8
    // pixels, taken nearest from the picture, so that its symbol depends on those alone and is
    // remembered by them. The work follows the edges that moved.
    void DrawCells(const Picture* before, const Picture& picture, const Placement& at,
                   const CellBox& box) {
        constexpr int Dots = 8;  // a symbol cell's pixels each way
        const int width = at.Width * Dots, height = at.Height * Dots;
        columnOf_.resize(size_t(width));
        for (int x = 0; x < width; ++x) columnOf_[size_t(x)] = uint16_t(x * 320 / width);
        rowOf_.resize(size_t(height));
        for (int y = 0; y < height; ++y) rowOf_[size_t(y)] = uint16_t(y * 200 / height);

        // The cells that changed and their pixels.
        changed_.clear();
        indices_.clear();
        for (int cy = box.Top; cy < box.Bottom; ++cy) {
            for (int cx = box.Left; cx < box.Right; ++cx) {
                const uint16_t* columns = &columnOf_[size_t(cx * Dots)];
                const uint16_t* rows = &rowOf_[size_t(cy * Dots)];
                if (before) {
                    // The cell's dots are all taken from this rectangle of pixels, and in most
                    // cells of the box nothing in it changed. (In a terminal too small for every
                    // pixel to be a dot, a change that no dot sees just gives the same symbol.)
                    bool changed = false;
                    for (int y = rows[0]; y <= rows[Dots - 1] && !changed; ++y) {
                        int from = std::max<int>(changedRows_[y].First, columns[0]);
                        int to = std::min<int>(changedRows_[y].Last, columns[Dots - 1]);
                        const uint8_t* row = &picture.Pixels[size_t(y) * 320];
                        const uint8_t* old = &before->Pixels[size_t(y) * 320];
                        for (int x = from; x <= to && !changed; ++x) changed = old[x] != row[x];
                    }
                    if (!changed) continue;
                }
                size_t start = indices_.size();
                indices_.resize(start + Dots * Dots);
                uint8_t* cell = &indices_[start];
                for (int y = 0; y < Dots; ++y) {
                    const uint8_t* row = &picture.Pixels[rows[y] * 320];
                    for (int x = 0; x < Dots; ++x) *cell++ = row[columns[x]];
                }
                changed_.push_back(cy * at.Width + cx);
            }
        }
        if (changed_.empty()) return;
        if (!symbols_) symbols_ = std::make_unique<CellSymbols>(colours_);
        converted_.resize(changed_.size());
        symbols_->Convert(indices_.data(), changed_.size(), picture.Dac, converted_.data());
        for (size_t i = 0; i < changed_.size(); ++i) frame_[size_t(changed_[i])] = converted_[i];
    }

    // Sixel and kitty images: the whole picture each time it changes.
    std::string DrawImage(const Picture& picture, const Placement& at) {
        rgb_.resize(320 * 200 * 3);
        for (size_t i = 0; i < picture.Pixels.size(); ++i)
            for (int c = 0; c < 3; ++c)
                rgb_[i * 3 + c] = DacLevel(picture.Dac[picture.Pixels[i] * 3 + c]);
        if (!config_) config_ = NewCanvasConfig(pixelMode_, colours_);
        chafa_canvas_config_set_geometry(config_, at.Width, at.Height);
        int cellWidth = size_.CellWidth > 0 ? size_.CellWidth : 10;
        int cellHeight = size_.CellHeight > 0 ? size_.CellHeight : 20;
        if (pixelMode_ == CHAFA_PIXEL_MODE_KITTY) {
            // The terminal scales the image to its cells: send it near the picture's own size.
            cellWidth = (320 + at.Width - 1) / at.Width;
            cellHeight = (240 + at.Height - 1) / at.Height;
        }
        // Sixels are shown pixel for pixel, so the image is as large as its cells.
        chafa_canvas_config_set_cell_geometry(config_, cellWidth, cellHeight);
        ChafaCanvas* canvas = chafa_canvas_new(config_);
        chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGB8, rgb_.data(), 320, 200, 320 * 3);
        std::string out =
            "\x1b[" + std::to_string(at.Row + 1) + ";" + std::to_string(at.Column + 1) + "H";
        // Kitty keeps every image it is sent; let go of the previous frame's.
        if (pixelMode_ == CHAFA_PIXEL_MODE_KITTY) out += "\x1b_Ga=d,d=A,q=2\x1b\\";
        GString* image = chafa_canvas_print(canvas, termInfo_);
        out.append(image->str, image->len);
        g_string_free(image, TRUE);
        chafa_canvas_unref(canvas);
        return out;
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
    ChafaCanvasConfig* config_ = nullptr;
    Placement at_;
    std::vector<uint8_t> rgb_;
    std::vector<Cell> frame_;
    std::vector<uint16_t> columnOf_, rowOf_;  // the picture's column and row for each cell dot
    PixelSpan changedRows_[200];
    std::unique_ptr<CellSymbols> symbols_;
    std::vector<int> changed_;      // the cells to draw anew
    std::vector<uint8_t> indices_;  // their pixels, 64 each
    std::vector<Cell> converted_;   // and their symbols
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

    Tty.restored = false;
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
            for (Keystroke key : keys.Take(Milliseconds())) {
                if (IsPauseKey(key))
                    machine.keyboard.PressPause();
                else
                    machine.keyboard.Push(key);
            }
        };
        // Paused: block on the keys, waking now and then for a signal another thread took.
        machine.OnKeyboardWait = [&] {
            pollfd in{Tty.input, POLLIN, 0};
            poll(&in, 1, keys.Holding() ? KeyDecoder::WaitTime : 100);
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
