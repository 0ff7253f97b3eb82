#include "frontend/window/window_wayland_surface.h"

#include <SDL_syswm.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>

namespace {

// A buffer the compositor reads from; it may not be written while the compositor holds it.
struct Buffer {
    wl_buffer* Handle = nullptr;
    uint32_t* Pixels = nullptr;
    size_t Bytes = 0;
    int Width = 0, Height = 0;
    bool Busy = false;
    std::vector<PixelRect> Behind;  // painted since this buffer was last brought up to date
    bool WhollyBehind = true;
};

// More rectangles than this are copied as the whole window.
constexpr size_t ManyRects = 64;
// Three buffers, so that one is free while the compositor holds one and shows another.
constexpr size_t MostBuffers = 3;
// Waiting for the compositor's call for a picture: a hidden window is never called.
constexpr auto LongestWait = std::chrono::milliseconds(100);

void Released(void* data, wl_buffer*) {
    static_cast<Buffer*>(data)->Busy = false;
}
const wl_buffer_listener BufferListener{Released};

void FrameDone(void* data, wl_callback* callback, uint32_t) {
    *static_cast<wl_callback**>(data) = nullptr;
    wl_callback_destroy(callback);
}
const wl_callback_listener FrameListener{FrameDone};

void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    if (!std::strcmp(interface, wl_shm_interface.name))
        *static_cast<wl_shm**>(data) =
            static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
}
void GlobalRemoved(void*, wl_registry*, uint32_t) {}
const wl_registry_listener RegistryListener{Global, GlobalRemoved};

}  // namespace

// Everything of ours goes through a queue of our own, so that SDL's dispatching of its own
// events never runs our handlers, and ours never runs SDL's.
struct WaylandSurface::State {
    wl_display* Display = nullptr;
    wl_event_queue* Queue = nullptr;
    wl_surface* Surface = nullptr;  // SDL's, through a wrapper on our queue
    wl_shm* Shm = nullptr;
    std::vector<std::unique_ptr<Buffer>> Buffers;
    wl_callback* Frame = nullptr;  // the compositor's call for the next picture, awaited

    ~State() {
        if (Frame) wl_callback_destroy(Frame);
        for (auto& buffer : Buffers) Drop(*buffer);
        if (Shm) wl_shm_destroy(Shm);
        if (Surface) wl_proxy_wrapper_destroy(Surface);
        if (Queue) wl_event_queue_destroy(Queue);
    }

    static void Drop(Buffer& buffer) {
        if (buffer.Handle) wl_buffer_destroy(buffer.Handle);
        if (buffer.Pixels) munmap(buffer.Pixels, buffer.Bytes);
        buffer.Handle = nullptr, buffer.Pixels = nullptr;
    }

    // Runs our handlers for whatever has come; waits up to `wait` for more until `done`.
    template <typename Done>
    void Dispatch(Done done, std::chrono::milliseconds wait) {
        auto end = std::chrono::steady_clock::now() + wait;
        while (wl_display_dispatch_queue_pending(Display, Queue) >= 0 && !done()) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return;
            if (wl_display_prepare_read_queue(Display, Queue) != 0) continue;
            wl_display_flush(Display);
            pollfd ready{wl_display_get_fd(Display), POLLIN, 0};
            if (poll(&ready, 1, int(left.count()) + 1) > 0) {
                if (wl_display_read_events(Display) != 0) return;
            } else {
                wl_display_cancel_read(Display);
            }
        }
    }

    Buffer* Create(int width, int height) {
        auto buffer = std::make_unique<Buffer>();
        const int stride = width * 4;
        buffer->Bytes = size_t(stride) * size_t(height);
        int fd = memfd_create("cube-window", MFD_CLOEXEC);
        if (fd < 0) return nullptr;
        void* pixels = MAP_FAILED;
        if (ftruncate(fd, off_t(buffer->Bytes)) == 0)
            pixels = mmap(nullptr, buffer->Bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (pixels == MAP_FAILED) {
            close(fd);
            return nullptr;
        }
        buffer->Pixels = static_cast<uint32_t*>(pixels);
        wl_shm_pool* pool = wl_shm_create_pool(Shm, fd, int32_t(buffer->Bytes));
        buffer->Handle =
            wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
        wl_shm_pool_destroy(pool);
        close(fd);
        wl_buffer_add_listener(buffer->Handle, &BufferListener, buffer.get());
        buffer->Width = width, buffer->Height = height;
        Buffers.push_back(std::move(buffer));
        return Buffers.back().get();
    }

    // A buffer of the size that the compositor does not hold, if there is one or room for one.
    Buffer* Free(int width, int height) {
        // Buffers of another size are of no more use once the compositor lets go of them.
        for (auto it = Buffers.begin(); it != Buffers.end();) {
            if (!(*it)->Busy && ((*it)->Width != width || (*it)->Height != height)) {
                Drop(**it);
                it = Buffers.erase(it);
            } else {
                ++it;
            }
        }
        for (auto& buffer : Buffers)
            if (!buffer->Busy) return buffer.get();
        return Buffers.size() < MostBuffers ? Create(width, height) : nullptr;
    }
};

std::unique_ptr<WaylandSurface> WaylandSurface::Open(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND) return nullptr;
    return Open(info.info.wl.display, info.info.wl.surface);
}

std::unique_ptr<WaylandSurface> WaylandSurface::Open(wl_display* display, wl_surface* window) {
    std::unique_ptr<WaylandSurface> surface(new WaylandSurface);
    surface->state_ = std::make_unique<State>();
    State& state = *surface->state_;
    state.Display = display;
    state.Queue = wl_display_create_queue(state.Display);
    auto* ours = static_cast<wl_display*>(wl_proxy_create_wrapper(state.Display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(ours), state.Queue);
    wl_registry* registry = wl_display_get_registry(ours);
    wl_proxy_wrapper_destroy(ours);
    wl_registry_add_listener(registry, &RegistryListener, &state.Shm);
    wl_display_roundtrip_queue(state.Display, state.Queue);
    wl_registry_destroy(registry);
    if (!state.Shm) return nullptr;
    state.Surface = static_cast<wl_surface*>(wl_proxy_create_wrapper(window));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(state.Surface), state.Queue);
    return surface;
}

WaylandSurface::~WaylandSurface() = default;

PixelFormat WaylandSurface::Format() {
    return {16, 8, 0, 0};
}

bool WaylandSurface::Resize(int width, int height) {
    if (width == width_ && height == height_) return false;
    width_ = width, height_ = height;
    memory_.assign(size_t(width) * size_t(height), 0);
    return true;
}

Surface WaylandSurface::Memory() {
    return {reinterpret_cast<uint8_t*>(memory_.data()), width_, height_, width_ * 4};
}

void WaylandSurface::Commit(const std::vector<PixelRect>& painted, bool whole, bool paced) {
    State& state = *state_;
    wholeDamage_ = wholeDamage_ || whole || damage_.size() + painted.size() > ManyRects;
    if (!wholeDamage_) damage_.insert(damage_.end(), painted.begin(), painted.end());
    for (auto& buffer : state.Buffers) {
        buffer->WhollyBehind =
            buffer->WhollyBehind || whole || buffer->Behind.size() + painted.size() > ManyRects;
        if (!buffer->WhollyBehind)
            buffer->Behind.insert(buffer->Behind.end(), painted.begin(), painted.end());
    }
    if (!Behind() || width_ == 0 || height_ == 0) return;
    state.Dispatch([&] { return !paced || !state.Frame; },
                   paced ? LongestWait : std::chrono::milliseconds(0));
    Buffer* buffer = state.Free(width_, height_);
    if (!buffer) return;  // the damage waits for the next commit
    // Brings the buffer up to date from memory: all of it, or what was painted since it was.
    std::vector<PixelRect> all{{0, 0, width_, height_}};
    for (const PixelRect& rect : buffer->WhollyBehind ? all : buffer->Behind)
        for (int y = rect.Y; y < rect.Y + rect.Height; ++y)
            std::memcpy(buffer->Pixels + size_t(y) * width_ + rect.X,
                        memory_.data() + size_t(y) * width_ + rect.X, size_t(rect.Width) * 4);
    buffer->Behind.clear();
    buffer->WhollyBehind = false;
    wl_surface_attach(state.Surface, buffer->Handle, 0, 0);
    // Damage in buffer coordinates needs the surface's version 4; before it, all of it.
    if (wholeDamage_ || wl_proxy_get_version(reinterpret_cast<wl_proxy*>(state.Surface)) < 4)
        wl_surface_damage(state.Surface, 0, 0, INT32_MAX, INT32_MAX);
    else
        for (const PixelRect& rect : damage_)
            wl_surface_damage_buffer(state.Surface, rect.X, rect.Y, rect.Width, rect.Height);
    if (paced) {
        if (state.Frame) wl_callback_destroy(state.Frame);
        state.Frame = wl_surface_frame(state.Surface);
        wl_callback_add_listener(state.Frame, &FrameListener, &state.Frame);
    }
    wl_surface_commit(state.Surface);
    wl_display_flush(state.Display);
    buffer->Busy = true;
    damage_.clear();
    wholeDamage_ = false;
}
