// A display server of a test's own for cube's window, and what a user and the server can do to
// the window: an X server (Xvfb, xdotool, Xlib) for the `window` tests, a Wayland compositor
// (sway's headless backend, a virtual keyboard, grim) for the `wayland` tests. The same tests run
// on both; each test program links the one it is for.
#pragma once

#include <sys/types.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/png_decode.h"

// A child process, in a process group of its own: when it goes out of scope the group is killed,
// and the child with it if the test left it running.
class Child {
  public:
    // keepFd 2 keeps the test's stderr; errors: a file for the child's stderr instead. env: more
    // variables for the child alone; unset: variables it does not get. input: a pipe to its
    // standard input, kept for Write; output: its standard output, for ReadLine.
    struct Options {
        int keepFd = -1;
        std::string errors{};
        std::vector<std::string> env{}, unset{};
        bool input = false, output = false;
    };
    Child(std::vector<std::string> args, const Options& options);
    explicit Child(std::vector<std::string> args) : Child(std::move(args), Options{}) {}
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    pid_t Pid() const { return pid_; }
    // The exit code, or nothing if it has not ended within the time.
    std::optional<int> Wait(std::chrono::milliseconds limit);
    bool Write(const std::string& line);
    // A line of its output, or nothing within the time.
    std::optional<std::string> ReadLine(std::chrono::milliseconds limit);

  private:
    pid_t pid_ = -1;
    int input_ = -1, output_ = -1;
    std::string read_;
    std::optional<int> status_;
};

// Runs a short command; its standard output, or nothing if it failed or overran its time.
std::optional<std::string> Shell(const std::string& command, int seconds = 10);

class TestDisplay {
  public:
    virtual ~TestDisplay() = default;
    // Starts the server; empty, or why it could not.
    virtual std::string Start() = 0;
    // The command line that starts a program on the display (as whom it runs there), and the
    // variables it gets and does not get.
    virtual std::vector<std::string> Command(std::vector<std::string> program) const = 0;
    virtual std::vector<std::string> Environment() const = 0;
    virtual std::vector<std::string> Unset() const = 0;
    // A new folder that a program on the display may write in.
    virtual std::string Folder() const = 0;
    // Waits for cube's window.
    virtual bool FindWindow() = 0;
    // The inside of the window, as the display shows it; empty if it could not be taken.
    virtual Shot Screenshot() = 0;
    // Keys pressed together, named as xdotool names them ("ctrl+Pause").
    virtual bool Key(const std::string& keys) = 0;
    // What the close button does.
    virtual bool Close() = 0;
    // Makes the window's inside width x height, as a user dragging its edge would.
    virtual bool Resize(int width, int height) = 0;
    // Takes the display away from under the window, one of LossWays().
    virtual bool Lose(const std::string& how) = 0;
    // The display's colour depth; below 24 bits only the high bits of each component show.
    virtual int Depth() const { return 24; }
    // Whether something waits for the display's refresh: no GPU here, but a compositor may.
    virtual bool PacesPictures() const { return false; }
};

// The display that this test program is for, of the given depth (where it has depths).
std::unique_ptr<TestDisplay> MakeTestDisplay(int depth);
// Its depths to try, and the ways it can be lost.
std::vector<int> DisplayDepths();
std::vector<std::string> LossWays();
