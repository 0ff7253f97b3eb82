// The X server for the window tests: an Xvfb of the test's own, keys through xdotool, the
// window's pixels and what other clients can do through Xlib.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include "tests/window/close_request.h"
#include "tests/window/test_display.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class XDisplay : public TestDisplay {
  public:
    explicit XDisplay(int depth) : depth_(depth) {}

    std::string Start() override {
        if (!Shell("which Xvfb xdotool import >/dev/null"))
            return "Xvfb, xdotool or import is missing";
        // Xvfb picks a free display and tells its number through the pipe.
        int fds[2];
        if (pipe(fds) != 0) return "no pipe";
        fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        server_.emplace(std::vector<std::string>{
            "Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
            "1280x1024x" + std::to_string(depth_), "-nolisten", "tcp", "-noreset"});
        close(fds[1]);
        std::string number;
        pollfd ready{fds[0], POLLIN, 0};
        auto end = Clock::now() + 20s;
        while (Clock::now() < end && number.find('\n') == std::string::npos) {
            if (poll(&ready, 1, 200) <= 0) continue;
            char c;
            if (read(fds[0], &c, 1) != 1) break;
            number += c;
        }
        close(fds[0]);
        if (number.find('\n') == std::string::npos) return "Xvfb did not start";
        display_ = ":" + number.substr(0, number.find('\n'));
        // For the tools run from here.
        setenv("DISPLAY", display_.c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        return "";
    }

    std::vector<std::string> Command(std::vector<std::string> program) const override {
        return program;
    }
    std::vector<std::string> Environment() const override { return {"DISPLAY=" + display_}; }
    std::vector<std::string> Unset() const override {
        return {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"};
    }

    std::string Folder() const override {
        std::string folder = ::testing::TempDir() + "cube-window-XXXXXX";
        return mkdtemp(folder.data()) ? folder : "";
    }

    bool FindWindow() override {
        auto id = Shell("xdotool search --sync --onlyvisible --name '^cube$'", 20);
        if (!id || id->empty()) return false;
        window_ = id->substr(0, id->find('\n'));
        return true;
    }

    Shot Screenshot() override {
        Shot shot;
        shot.Rgb = WindowPixels(display_.c_str(), std::stoul(window_), shot.Width, shot.Height);
        if (shot.Rgb.empty()) return Shot{};
        return shot;
    }

    bool Key(const std::string& keys) override {
        return bool(Shell("xdotool key --window " + window_ + " " + keys));
    }

    bool Close() override { return SendCloseRequest(display_.c_str(), std::stoul(window_)); }

    bool Resize(int width, int height) override {
        return bool(Shell("xdotool windowsize " + window_ + " " + std::to_string(width) + " " +
                          std::to_string(height)));
    }

    // The server ends, the window's connection is killed, or another client destroys the window.
    bool Lose(const std::string& how) override {
        if (how == "ServerGone") {
            kill(server_->Pid(), SIGTERM);
            return server_->Wait(10s).has_value();
        }
        if (how == "ConnectionKilled") return KillClientOf(display_.c_str(), std::stoul(window_));
        return DestroyWindowOf(display_.c_str(), std::stoul(window_));
    }

    int Depth() const override { return depth_; }

  private:
    int depth_;
    std::optional<Child> server_;
    std::string display_, window_;
};

}  // namespace

std::unique_ptr<TestDisplay> MakeTestDisplay(int depth) {
    return std::make_unique<XDisplay>(depth);
}

// 16 bits: the window paints its own surface in them; 30: no surface is offered, a renderer draws.
std::vector<int> DisplayDepths() {
    return {24, 16, 30};
}

std::vector<std::string> LossWays() {
    return {"ServerGone", "ConnectionKilled", "WindowDestroyed"};
}
