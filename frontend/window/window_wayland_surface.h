// The window's own surface on a Wayland display, which SDL does not offer there: the window is
// painted in memory and handed to the compositor in shared-memory buffers, only what changed
// copied and marked damaged. Without it a display with no graphics processor would leave only a
// GL that rasterises the whole window on the CPU at every picture.
#pragma once

#include <SDL.h>

#include <memory>
#include <vector>

#include "frontend/pixels/presentation.h"

struct wl_display;
struct wl_surface;

class WaylandSurface {
  public:
    // The surface of a window on a Wayland display, or null elsewhere (or if the compositor
    // offers no shared memory).
    static std::unique_ptr<WaylandSurface> Open(SDL_Window* window);
    // The same for a surface of that display, whose events someone else reads (SDL does).
    static std::unique_ptr<WaylandSurface> Open(wl_display* display, wl_surface* surface);
    ~WaylandSurface();

    // The pixels' layout (32 bits, no alpha).
    static PixelFormat Format();

    // The window's memory at its size in pixels, as last painted; true when the size changed,
    // so that all of it must be painted again.
    bool Resize(int width, int height);
    Surface Memory();

    // Hands what was painted since the last call to the compositor. Paced: first waits (a
    // little, at most) until the compositor wants the next picture, as it does at each of the
    // display's refreshes.
    void Commit(const std::vector<PixelRect>& painted, bool whole, bool paced);
    // Painted parts not yet with the compositor: all buffers were in its hands last time.
    bool Behind() const { return !damage_.empty() || wholeDamage_; }

    struct State;

  private:
    WaylandSurface() = default;
    std::unique_ptr<State> state_;
    int width_ = 0, height_ = 0;
    std::vector<uint32_t> memory_;
    std::vector<PixelRect> damage_;  // painted since the last commit
    bool wholeDamage_ = false;
};
