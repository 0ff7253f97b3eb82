// The Wayland compositor for the wayland tests: sway on its headless backend with no GPU, keys
// through a virtual keyboard with the standard keymap, the window's inside through grim, and the
// compositor's own commands through swaymsg. Compositors refuse to run as root, so as root the
// compositor and every program on it run as nobody, in a runtime folder of the test's own.
#include <dirent.h>
#include <errno.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/window/test_display.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The window's place on the output; sway says it in JSON, jq picks it out.
struct Geometry {
    int X = 0, Y = 0, Width = 0, Height = 0;
    std::string Shell;  // xdg_shell: a Wayland window; xwayland: one through the X server
};

class WaylandDisplay : public TestDisplay {
  public:
    ~WaylandDisplay() override {
        keyboard_.reset();
        // Asked to end, sway takes its X server's socket and lock file with it.
        if (compositor_ && !compositor_->Wait(0ms)) {
            kill(compositor_->Pid(), SIGTERM);
            compositor_->Wait(5s);
        }
        compositor_.reset();
        RemoveStaleX();
        if (!folder_.empty()) std::filesystem::remove_all(folder_);
    }

    std::string Start() override {
        if (!Shell("which sway swaymsg grim jq setpriv >/dev/null"))
            return "sway, swaymsg, grim, jq or setpriv is missing";
        folder_ = ::testing::TempDir() + "cube-wayland-XXXXXX";
        if (!mkdtemp(folder_.data())) return "no folder";
        if (getuid() == 0) {
            passwd* nobody = getpwnam("nobody");
            if (!nobody) return "there is no user nobody";
            user_ = {nobody->pw_uid, nobody->pw_gid};
        }
        GiveAway(folder_);
        chmod(folder_.c_str(), 0700);
        std::ofstream(folder_ + "/sway.conf")
            << "output HEADLESS-1 resolution 1280x1024\n"
               // As on a desktop, X programs get an X server of the compositor's (started when
               // the first one comes): cube must not be one of them.
               "xwayland enable\n"
               "default_border none\n"
               "default_floating_border none\n"
               // Windows keep the size they ask for, as on a desktop.
               "for_window [title=\".*\"] floating enable\n";
        compositor_.emplace(Command({"sway", "-c", folder_ + "/sway.conf"}),
                            Child::Options{.errors = folder_ + "/sway.log",
                                           .env = {"WLR_BACKENDS=headless", "WLR_RENDERER=pixman",
                                                   "WLR_LIBINPUT_NO_DEVICES=1",
                                                   "XDG_RUNTIME_DIR=" + folder_, "HOME=" + folder_},
                                           .unset = {"WAYLAND_DISPLAY", "DISPLAY", "SWAYSOCK"}});
        for (auto end = Clock::now() + 20s; Clock::now() < end && (socket_.empty() || ipc_.empty());
             std::this_thread::sleep_for(50ms))
            FindSockets();
        if (socket_.empty() || ipc_.empty()) return "sway did not start: see " + folder_;
        std::string named = folder_ + "/display";
        Sway("exec 'echo $DISPLAY >" + named + "'");
        for (auto end = Clock::now() + 10s; Clock::now() < end && x_.empty();
             std::this_thread::sleep_for(50ms))
            std::getline(std::ifstream(named), x_);
        if (x_.empty()) return "sway has no X server for X programs (is Xwayland there?)";
        keyboard_.emplace(Command({WAYLAND_KEYBOARD}), Child::Options{.keepFd = 2,
                                                                      .env = Environment(),
                                                                      .unset = Unset(),
                                                                      .input = true,
                                                                      .output = true});
        if (keyboard_->ReadLine(10s) != "ready") return "the virtual keyboard did not start";
        return "";
    }

    // As root, as nobody, from a copy in the runtime folder, which nobody can reach.
    std::vector<std::string> Command(std::vector<std::string> program) const override {
        if (!user_) return program;
        if (program[0][0] == '/') {
            std::string copy =
                folder_ + "/" + std::filesystem::path(program[0]).filename().string();
            std::filesystem::copy_file(program[0], copy,
                                       std::filesystem::copy_options::skip_existing);
            chmod(copy.c_str(), 0755);
            program[0] = copy;
        }
        std::vector<std::string> command{"setpriv", "--reuid=" + std::to_string(user_->first),
                                         "--regid=" + std::to_string(user_->second),
                                         "--clear-groups", "--"};
        command.insert(command.end(), program.begin(), program.end());
        return command;
    }

    // A Wayland desktop's: its X server's DISPLAY too, and no SDL_VIDEODRIVER.
    std::vector<std::string> Environment() const override {
        return {"XDG_RUNTIME_DIR=" + folder_, "WAYLAND_DISPLAY=" + socket_, "SWAYSOCK=" + ipc_,
                "HOME=" + folder_, "DISPLAY=" + x_};
    }
    std::vector<std::string> Unset() const override { return {"SDL_VIDEODRIVER"}; }

    std::string Folder() const override {
        std::string folder = folder_ + "/cwd-XXXXXX";
        if (!mkdtemp(folder.data())) return "";
        GiveAway(folder);
        return folder;
    }

    // The window, and natively: through the X server it would be an "xwayland" one.
    bool FindWindow() override {
        for (auto end = Clock::now() + 20s; Clock::now() < end; std::this_thread::sleep_for(50ms))
            if (Place().Width > 0) return Place().Shell == "xdg_shell";
        return false;
    }

    Shot Screenshot() override {
        Geometry at = Place();
        Shot shot;
        if (at.Width <= 0) return shot;
        std::string file = folder_ + "/shot.ppm";
        std::ostringstream region;
        region << at.X << "," << at.Y << " " << at.Width << "x" << at.Height;
        if (!Shell(Tools() + "grim -t ppm -g '" + region.str() + "' " + file)) return shot;
        std::ifstream in(file, std::ios::binary);
        std::string magic;
        int maximum;
        in >> magic >> shot.Width >> shot.Height >> maximum;
        in.get();
        if (magic != "P6" || maximum != 255) return Shot{};
        shot.Rgb.resize(size_t(shot.Width) * shot.Height * 3);
        in.read(reinterpret_cast<char*>(shot.Rgb.data()), std::streamsize(shot.Rgb.size()));
        return in ? shot : Shot{};
    }

    bool Key(const std::string& keys) override {
        return keyboard_->Write(keys) && keyboard_->ReadLine(5s) == "typed";
    }

    bool Close() override { return Sway("'[title=\"^cube$\"] kill'"); }

    bool Resize(int width, int height) override {
        return Sway("'[title=\"^cube$\"] resize set width " + std::to_string(width) +
                    " px height " + std::to_string(height) + " px'");
    }

    bool PacesPictures() const override { return true; }

    bool Lose(const std::string&) override {
        kill(compositor_->Pid(), SIGKILL);
        return compositor_->Wait(10s).has_value();
    }

  private:
    // A compositor killed leaves its X server's socket and lock file behind: once no process
    // holds the lock, they are ours to remove.
    void RemoveStaleX() const {
        if (x_.size() < 2 || x_[0] != ':') return;
        std::string number = x_.substr(1), lock = "/tmp/.X" + number + "-lock";
        pid_t holder = 0;
        std::ifstream(lock) >> holder;
        if (holder <= 0 || kill(holder, 0) == 0 || errno != ESRCH) return;
        std::remove(("/tmp/.X11-unix/X" + number).c_str());
        std::remove(lock.c_str());
    }

    void GiveAway(const std::string& path) const {
        if (user_ && chown(path.c_str(), user_->first, user_->second) != 0) return;
    }

    void FindSockets() {
        DIR* dir = opendir(folder_.c_str());
        if (!dir) return;
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name.rfind("wayland-", 0) == 0 && name.find('.') == std::string::npos)
                socket_ = name;
            if (name.rfind("sway-ipc.", 0) == 0) ipc_ = folder_ + "/" + name;
        }
        closedir(dir);
    }

    // The tools run from here reach the compositor by its sockets.
    std::string Tools() const {
        return "env XDG_RUNTIME_DIR='" + folder_ + "' WAYLAND_DISPLAY='" + socket_ +
               "' SWAYSOCK='" + ipc_ + "' ";
    }

    bool Sway(const std::string& command) { return bool(Shell(Tools() + "swaymsg -q " + command)); }

    // Where the inside of cube's window is on the output.
    Geometry Place() {
        auto found = Shell(Tools() +
                           "swaymsg -t get_tree | jq -r 'first(.. | objects | select(.name? == "
                           "\"cube\" and .pid? != null)) | \"\\(.rect.x + .window_rect.x) "
                           "\\(.rect.y + .window_rect.y) \\(.window_rect.width) "
                           "\\(.window_rect.height) \\(.shell)\"'");
        Geometry at;
        if (found) std::istringstream(*found) >> at.X >> at.Y >> at.Width >> at.Height >> at.Shell;
        return at;
    }

    std::string folder_, socket_, ipc_, x_;
    std::optional<std::pair<uid_t, gid_t>> user_;
    std::optional<Child> compositor_, keyboard_;
};

}  // namespace

std::unique_ptr<TestDisplay> MakeTestDisplay(int) {
    return std::make_unique<WaylandDisplay>();
}

std::vector<int> DisplayDepths() {
    return {24};
}

std::vector<std::string> LossWays() {
    return {"CompositorKilled"};
}
