// The demo in a web page. The page's script turns its query string into these arguments:
//   --angles X,Y,Z   start angles (each 0..254) instead of random ones
//   --frames N       run on the virtual clock, Escape read in pass N
//   --memory BYTES   the heap's size (below 64,000 the demo ends with error 203)
// Without --frames the demo runs in real time, paced by the page's animation frames.
#include <emscripten.h>

#include <cstring>
#include <string>

#include "frontend/web/browser_clock.h"
#include "frontend/web/machine_link.h"
#include "frontend/web/page.h"
#include "port/run_options.h"

// Resumes the program at the next animation frame, or after the given time if that is longer;
// a timer stands in while the page is hidden and no frames come.
EM_JS(void, cube_js_wait, (double milliseconds), {
    return Asyncify.handleSleep(function(wakeUp) {
        if (Module.cubeWait)
            Module.cubeWait(milliseconds, wakeUp);
        else
            setTimeout(wakeUp, milliseconds);
    });
});
EM_JS(void, cube_js_refused, (const char* why), {
    if (Module.cubeRefused) Module.cubeRefused(UTF8ToString(why));
});

namespace {

Page ThePage;

// An empty answer when the arguments are good, else what is wrong with them, in the address's
// terms: each name once, each value in the range that cube-capture gives it.
// (The ranges are spelled out: building the numbers' text would cost the page 5 KB.)
static_assert(MostFrames == 100000000 && MostMemory == 268435455, "the words give the ranges");
std::string Parse(int argc, char** argv, RunSettings& settings) {
    bool given[3] = {};
    for (int i = 1; i < argc; i += 2) {
        std::string option = argv[i];
        if (i + 1 >= argc) return option + " needs a value";
        const char* value = argv[i + 1];
        const char* names[] = {"--angles", "--frames", "--memory"};
        int which = 0;
        while (which < 3 && option != names[which]) ++which;
        if (which == 3) return "unknown option " + option;
        if (given[which]) return std::string(names[which] + 2) + " is given twice";
        given[which] = true;
        long n = 0;
        if (which == 0) {
            uint8_t angles[3];
            if (!ParseAngles(value, angles))
                return "angles takes X,Y,Z, each a whole number from 0 to 254";
            for (int axis = 0; axis < 3; ++axis) settings.Angles[axis] = angles[axis];
        } else if (which == 1) {
            if (!ParseWhole(value, 1, MostFrames, n))
                return "frames takes a whole number from 1 to 100000000";
            settings.Frames = n;
        } else {
            if (!ParseWhole(value, 0, MostMemory, n))
                return "memory takes a number of bytes from 0 to 268435455";
            settings.Memory = uint32_t(n);
        }
    }
    return {};
}

// Whether the arguments are good; if not, the page is told what is wrong with them.
bool Accepted(int argc, char** argv, RunSettings& settings) {
    std::string wrong = Parse(argc, argv, settings);
    if (!wrong.empty()) cube_js_refused(wrong.c_str());
    return wrong.empty();
}

}  // namespace

// A keydown event of the page, for the page's script: the event's key value goes into this
// buffer (UTF-8, ending in 0), then cube_key_down returns a KeyResult. The script calls in while
// the program sleeps, so nothing here may wait.
static char KeyName[64];
extern "C" EMSCRIPTEN_KEEPALIVE char* cube_key_name() {
    return KeyName;
}
extern "C" EMSCRIPTEN_KEEPALIVE int cube_key_down(int ctrl, int alt, int shift) {
    KeyName[sizeof KeyName - 1] = 0;
    return ThePage.KeyDown(KeyName, ctrl, alt, shift);
}

int main(int argc, char** argv) {
    ThePage.Yield = cube_js_wait;
    RunSettings settings;
    // Refused: the page has been told (a status here would end a test's node process).
    if (!Accepted(argc, argv, settings)) return 0;
    // Nothing of main's is left to clean up while the demo runs, so that the call into it is a
    // plain one: a call with a cleanup behind it goes out to the exceptions' JavaScript and back
    // at every sleep of the program.
    if (settings.Frames > 0) {
        static VirtualClock clock;
        RunOnMachine(settings, clock, false, ThePage);
    } else {
        static BrowserClock clock({[] { return int64_t(emscripten_get_now() * 1e6); },
                                   [] { ThePage.Present(); }, cube_js_wait});
        RunOnMachine(settings, clock, true, ThePage);
    }
    return 0;
}
