// The window's own surface on Wayland against a compositor of the test's own, which holds each
// buffer until the test lets it go (sway lets go at once): a buffer the compositor holds is never
// written, what it shows after each commit is what was painted, and a buffer it gives back is
// brought up to date with everything painted since it last was.
#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <wayland-client.h>
#include <wayland-server.h>

#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "frontend/window/window_wayland_surface.h"

namespace {

// A compositor with one client, on a thread of its own: it offers shared memory and surfaces,
// shows what each commit brings (the damaged parts of the buffer over what it showed), and keeps
// every buffer it was given until Release.
class Compositor {
  public:
    Compositor() {
        server_ = wl_display_create();
        wl_display_init_shm(server_);
        wl_global_create(server_, &wl_compositor_interface, 4, this, Bind);
        int fds[2];
        socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds);
        wl_client_create(server_, fds[0]);
        client_ = wl_display_connect_to_fd(fds[1]);
        commands_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        commandSource_ = wl_event_loop_add_fd(wl_display_get_event_loop(server_), commands_,
                                              WL_EVENT_READABLE, RunCommands, this);
        thread_ = std::thread([this] { wl_display_run(server_); });
    }
    ~Compositor() {
        if (client_) wl_display_disconnect(client_);
        wl_display_terminate(server_);
        thread_.join();
        // The display's loop frees no source of ours: LeakSanitizer would find it.
        wl_event_source_remove(commandSource_);
        wl_display_destroy_clients(server_);
        wl_display_destroy(server_);
        close(commands_);
    }

    wl_display* Client() const { return client_; }

    // What the client sent has been handled, and what the compositor sent is read (as SDL would
    // read it), waiting for its surface's queue.
    void Sync() { wl_display_roundtrip(client_); }

    // Gives the oldest buffer it holds back to the client, which then reads that.
    void ReleaseOldest() {
        Do([this] {
            ASSERT_FALSE(held_.empty());
            CheckHeld();
            wl_resource* buffer = held_.front()->Resource;
            if (buffer) wl_list_remove(&held_.front()->Destroyed.link);
            held_.erase(held_.begin());
            if (buffer) wl_buffer_send_release(buffer);
        });
        Sync();
    }

    // What it shows: each commit's damaged parts over what it showed before.
    std::vector<uint32_t> Shown(int& width, int& height) {
        std::lock_guard<std::mutex> lock(mutex_);
        width = shownWidth_, height = shownHeight_;
        return shown_;
    }
    // The whole of the last buffer committed, which it may show all of at any time.
    std::vector<uint32_t> Current() {
        std::lock_guard<std::mutex> lock(mutex_);
        return held_.empty() ? std::vector<uint32_t>{} : held_.back()->Pixels;
    }
    int Commits() {
        std::lock_guard<std::mutex> lock(mutex_);
        return commits_;
    }
    size_t Held() {
        std::lock_guard<std::mutex> lock(mutex_);
        return held_.size();
    }
    std::string Problems() {
        std::lock_guard<std::mutex> lock(mutex_);
        return problems_;
    }

  private:
    struct Rect {
        int X, Y, W, H;
    };
    struct HeldBuffer {
        wl_resource* Resource;         // null once the client destroyed it
        std::vector<uint32_t> Pixels;  // as the compositor was given them
        wl_listener Destroyed;
    };
    struct SurfaceState {
        Compositor* Owner = nullptr;
        wl_resource* Pending = nullptr;
        bool Attached = false, Whole = false;
        std::vector<Rect> Damage;
        std::vector<wl_resource*> Frames;
    };

    // Runs on the compositor's thread, and waits for it.
    void Do(std::function<void()> command) {
        std::unique_lock<std::mutex> lock(mutex_);
        command_ = std::move(command);
        uint64_t one = 1;
        ASSERT_EQ(write(commands_, &one, sizeof one), ssize_t(sizeof one));
        done_.wait(lock, [this] { return !command_; });
    }
    static int RunCommands(int fd, uint32_t, void* data) {
        auto* self = static_cast<Compositor*>(data);
        uint64_t count;
        if (read(fd, &count, sizeof count) < 0) return 0;
        std::lock_guard<std::mutex> lock(self->mutex_);
        if (self->command_) self->command_();
        self->command_ = nullptr;
        self->done_.notify_all();
        return 0;
    }

    static std::vector<uint32_t> Pixels(wl_resource* buffer, int& width, int& height) {
        wl_shm_buffer* shm = wl_shm_buffer_get(buffer);
        width = wl_shm_buffer_get_width(shm), height = wl_shm_buffer_get_height(shm);
        int stride = wl_shm_buffer_get_stride(shm);
        std::vector<uint32_t> pixels(size_t(width) * size_t(height));
        wl_shm_buffer_begin_access(shm);
        auto* data = static_cast<const uint8_t*>(wl_shm_buffer_get_data(shm));
        for (int y = 0; y < height; ++y)
            std::memcpy(&pixels[size_t(y) * size_t(width)], data + size_t(y) * size_t(stride),
                        size_t(width) * 4);
        wl_shm_buffer_end_access(shm);
        return pixels;
    }

    // Every buffer held must hold what it was given.
    void CheckHeld() {
        for (const auto& held : held_) {
            int width, height;
            if (held->Resource && Pixels(held->Resource, width, height) != held->Pixels)
                problems_ += "a buffer was written while the compositor held it; ";
        }
    }

    void Commit(SurfaceState& surface) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (wl_resource* frame : surface.Frames) {
            wl_callback_send_done(frame, 0);
            wl_resource_destroy(frame);
        }
        surface.Frames.clear();
        CheckHeld();
        if (!surface.Attached) return;
        surface.Attached = false;
        wl_resource* buffer = surface.Pending;
        if (!buffer) return;
        for (const auto& held : held_)
            if (held->Resource == buffer) problems_ += "a buffer still held was attached again; ";
        int width, height;
        std::vector<uint32_t> pixels = Pixels(buffer, width, height);
        if (width != shownWidth_ || height != shownHeight_) {
            if (!surface.Whole) problems_ += "a buffer of a new size with part of it damaged; ";
            shown_.assign(pixels.size(), 0);
            shownWidth_ = width, shownHeight_ = height;
        }
        std::vector<Rect> damage = surface.Damage;
        if (surface.Whole) damage = {{0, 0, width, height}};
        for (Rect r : damage)
            for (int y = std::max(r.Y, 0); y < std::min(r.Y + r.H, height); ++y)
                for (int x = std::max(r.X, 0); x < std::min(r.X + r.W, width); ++x)
                    shown_[size_t(y) * size_t(width) + size_t(x)] =
                        pixels[size_t(y) * size_t(width) + size_t(x)];
        surface.Damage.clear();
        surface.Whole = false;
        held_.push_back(std::make_unique<HeldBuffer>(HeldBuffer{buffer, std::move(pixels), {}}));
        // A buffer may be destroyed while held (the client going away does it): then it is gone.
        held_.back()->Destroyed.notify = [](wl_listener* listener, void*) {
            HeldBuffer* gone = wl_container_of(listener, gone, Destroyed);
            gone->Resource = nullptr;
        };
        wl_resource_add_destroy_listener(buffer, &held_.back()->Destroyed);
        ++commits_;
    }

    static void Bind(wl_client* client, void* data, uint32_t version, uint32_t id) {
        // Each handler set by name: newer libwayland adds requests at the end of the table.
        static const struct wl_compositor_interface Implementation = [] {
            struct wl_compositor_interface handlers {};
            handlers.create_surface = CreateSurface;
            handlers.create_region = CreateRegion;
            return handlers;
        }();
        wl_resource* resource =
            wl_resource_create(client, &wl_compositor_interface, int(version), id);
        wl_resource_set_implementation(resource, &Implementation, data, nullptr);
    }
    static void CreateRegion(wl_client*, wl_resource*, uint32_t) {}
    static void CreateSurface(wl_client* client, wl_resource* compositor, uint32_t id);

    wl_display* server_ = nullptr;
    wl_display* client_ = nullptr;
    int commands_ = -1;
    wl_event_source* commandSource_ = nullptr;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable done_;
    std::function<void()> command_;
    std::vector<uint32_t> shown_;
    int shownWidth_ = 0, shownHeight_ = 0, commits_ = 0;
    std::vector<std::unique_ptr<HeldBuffer>> held_;
    std::string problems_;
};

void Compositor::CreateSurface(wl_client* client, wl_resource* compositor, uint32_t id) {
    static const struct wl_surface_interface Implementation = [] {
        struct wl_surface_interface handlers {};
        handlers.destroy = [](wl_client*, wl_resource* r) { wl_resource_destroy(r); };
        handlers.attach = [](wl_client*, wl_resource* r, wl_resource* buffer, int32_t, int32_t) {
            auto* s = static_cast<SurfaceState*>(wl_resource_get_user_data(r));
            s->Pending = buffer, s->Attached = true;
        };
        handlers.damage = [](wl_client*, wl_resource* r, int32_t, int32_t, int32_t, int32_t) {
            static_cast<SurfaceState*>(wl_resource_get_user_data(r))->Whole = true;
        };
        handlers.frame = [](wl_client* c, wl_resource* r, uint32_t callback) {
            static_cast<SurfaceState*>(wl_resource_get_user_data(r))
                ->Frames.push_back(wl_resource_create(c, &wl_callback_interface, 1, callback));
        };
        handlers.set_opaque_region = [](wl_client*, wl_resource*, wl_resource*) {};
        handlers.set_input_region = [](wl_client*, wl_resource*, wl_resource*) {};
        handlers.commit = [](wl_client*, wl_resource* r) {
            auto* s = static_cast<SurfaceState*>(wl_resource_get_user_data(r));
            s->Owner->Commit(*s);
        };
        handlers.set_buffer_transform = [](wl_client*, wl_resource*, int32_t) {};
        handlers.set_buffer_scale = [](wl_client*, wl_resource*, int32_t) {};
        handlers.damage_buffer = [](wl_client*, wl_resource* r, int32_t x, int32_t y, int32_t w,
                                    int32_t h) {
            static_cast<SurfaceState*>(wl_resource_get_user_data(r))
                ->Damage.push_back({x, y, w, h});
        };
        handlers.offset = [](wl_client*, wl_resource*, int32_t, int32_t) {};
        return handlers;
    }();
    wl_resource* surface =
        wl_resource_create(client, &wl_surface_interface, wl_resource_get_version(compositor), id);
    auto* state = new SurfaceState;
    state->Owner = static_cast<Compositor*>(wl_resource_get_user_data(compositor));
    wl_resource_set_implementation(surface, &Implementation, state, [](wl_resource* r) {
        delete static_cast<SurfaceState*>(wl_resource_get_user_data(r));
    });
}

void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    if (!std::strcmp(interface, wl_compositor_interface.name))
        *static_cast<wl_compositor**>(data) = static_cast<wl_compositor*>(
            wl_registry_bind(registry, name, &wl_compositor_interface, 4));
}
void GlobalRemoved(void*, wl_registry*, uint32_t) {}
const wl_registry_listener Registry{Global, GlobalRemoved};

class WaylandSurfaceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        wl_registry* registry = wl_display_get_registry(compositor_.Client());
        wl_registry_add_listener(registry, &Registry, &binding_);
        compositor_.Sync();
        wl_registry_destroy(registry);
        ASSERT_TRUE(binding_);
        window_ = wl_compositor_create_surface(binding_);
        surface_ = WaylandSurface::Open(compositor_.Client(), window_);
        ASSERT_TRUE(surface_);
    }
    void TearDown() override {
        surface_.reset();
        if (window_) wl_surface_destroy(window_);
        if (binding_) wl_compositor_destroy(binding_);
        compositor_.Sync();
    }

    // Paints a rectangle of the window's memory with a colour of its own; returns it.
    PixelRect Paint(int x, int y, int w, int h) {
        Surface memory = surface_->Memory();
        ++colour_;
        for (int row = y; row < y + h; ++row)
            for (int column = x; column < x + w; ++column)
                std::memcpy(memory.Pixels + row * memory.Pitch + column * 4, &colour_, 4);
        return {x, y, w, h};
    }
    // Commits, and whether the compositor then shows what was painted, all of it.
    void Commit(const std::vector<PixelRect>& painted, bool whole, const char* what) {
        surface_->Commit(painted, whole, false);
        compositor_.Sync();
        Surface memory = surface_->Memory();
        std::vector<uint32_t> want(size_t(memory.Width) * size_t(memory.Height));
        for (int row = 0; row < memory.Height; ++row)
            std::memcpy(&want[size_t(row) * size_t(memory.Width)],
                        memory.Pixels + row * memory.Pitch, size_t(memory.Width) * 4);
        int width, height;
        EXPECT_EQ(compositor_.Shown(width, height), want) << what << ": not what was painted";
        EXPECT_EQ(compositor_.Current(), want) << what << ": the buffer is not all as painted";
        EXPECT_EQ(width, memory.Width) << what;
        EXPECT_EQ(height, memory.Height) << what;
        EXPECT_EQ(compositor_.Problems(), "") << what;
    }

    Compositor compositor_;
    wl_compositor* binding_ = nullptr;
    wl_surface* window_ = nullptr;
    std::unique_ptr<WaylandSurface> surface_;
    uint32_t colour_ = 0x10203000;
};

TEST_F(WaylandSurfaceTest, HeldBuffersAreLeftAloneAndCaughtUpOnceGivenBack) {
    surface_->Resize(16, 8);
    Commit({Paint(0, 0, 16, 8)}, true, "the first picture");
    Commit({Paint(1, 1, 3, 2)}, false, "the second, into a second buffer");
    Commit({Paint(10, 4, 4, 4)}, false, "the third, into a third");
    ASSERT_EQ(compositor_.Held(), 3u);
    // All three held: the picture waits, with what was painted.
    int commits = compositor_.Commits();
    surface_->Commit({Paint(5, 0, 2, 8)}, false, false);
    compositor_.Sync();
    EXPECT_EQ(compositor_.Commits(), commits) << "a buffer the compositor holds was committed";
    EXPECT_TRUE(surface_->Behind());
    // The first given back: brought up to date with all painted since it was shown.
    compositor_.ReleaseOldest();
    Commit({}, false, "the first buffer again, behind by three paintings");
    EXPECT_FALSE(surface_->Behind());
    compositor_.ReleaseOldest();
    compositor_.ReleaseOldest();
    Commit({Paint(0, 7, 16, 1)}, false, "the second buffer again");
    Commit({Paint(3, 3, 1, 1)}, false, "the third buffer again");
    // All painted again (as after a resize), but told only of the picture's part and that it was
    // whole: each buffer must then be brought up to date wholly.
    compositor_.ReleaseOldest();
    Paint(0, 0, 16, 8);
    Commit({{4, 2, 8, 4}}, true, "all painted again");
    compositor_.ReleaseOldest();
    Commit({Paint(6, 3, 1, 1)}, false, "a buffer held while all was painted again");
    // A new size while all three are held: the picture waits again; once they are given back,
    // a buffer of the new size takes it, whole.
    surface_->Resize(20, 10);
    commits = compositor_.Commits();
    surface_->Commit({Paint(0, 0, 20, 10)}, true, false);
    compositor_.Sync();
    EXPECT_EQ(compositor_.Commits(), commits) << "a buffer the compositor holds was committed";
    for (int i = 0; i < 3; ++i) compositor_.ReleaseOldest();
    Commit({Paint(2, 2, 5, 5)}, false, "the new size, once the old buffers are given back");
    Commit({Paint(19, 0, 1, 10)}, false, "the new size, a second buffer");
    EXPECT_EQ(compositor_.Problems(), "");
}

}  // namespace
