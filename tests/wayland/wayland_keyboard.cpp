// wayland-keyboard: a keyboard for a wlroots compositor, typed on from standard input. Each line
// names keys as xdotool does ("Escape", "ctrl+Pause", "space"); they are pressed in order and
// released in reverse. The keyboard has the standard keymap (evdev rules, pc105, us) and sends
// the keys' evdev codes, exactly as a real keyboard does, so that a client that maps keys by
// their codes (as SDL does) sees what it would see from one. Prints "ready" once the
// compositor has the keyboard, and "typed" after each line.
#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The compositor's virtual keyboard protocol (zwp_virtual_keyboard_unstable_v1): a manager
// whose one request makes a keyboard for a seat, and the keyboard's requests.
extern const wl_interface KeyboardInterface;
const wl_interface* NoTypes[4] = {};
const wl_interface* CreateTypes[] = {&wl_seat_interface, &KeyboardInterface};
const wl_message ManagerRequests[] = {{"create_virtual_keyboard", "on", CreateTypes}};
const wl_interface ManagerInterface = {
    "zwp_virtual_keyboard_manager_v1", 1, 1, ManagerRequests, 0, nullptr};
const wl_message KeyboardRequests[] = {
    {"keymap", "uhu", NoTypes},
    {"key", "uuu", NoTypes},
    {"modifiers", "uuuu", NoTypes},
    {"destroy", "", NoTypes},
};
enum { Keymap, Key, Modifiers };
const wl_interface KeyboardInterface = {"zwp_virtual_keyboard_v1", 1, 4,
                                        KeyboardRequests,          0, nullptr};

struct Globals {
    wl_seat* Seat = nullptr;
    wl_proxy* Manager = nullptr;
};

void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    auto* globals = static_cast<Globals*>(data);
    if (!std::strcmp(interface, wl_seat_interface.name) && !globals->Seat)
        globals->Seat =
            static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    if (!std::strcmp(interface, ManagerInterface.name))
        globals->Manager =
            static_cast<wl_proxy*>(wl_registry_bind(registry, name, &ManagerInterface, 1));
}
void GlobalRemoved(void*, wl_registry*, uint32_t) {}
const wl_registry_listener RegistryListener{Global, GlobalRemoved};

// xdotool's names of the keys the tests type, and their evdev codes.
const std::map<std::string, uint32_t> Codes = {
    {"Escape", KEY_ESC},      {"space", KEY_SPACE}, {"Return", KEY_ENTER},  {"Pause", KEY_PAUSE},
    {"Print", KEY_SYSRQ},     {"F11", KEY_F11},     {"ctrl", KEY_LEFTCTRL}, {"alt", KEY_LEFTALT},
    {"shift", KEY_LEFTSHIFT}, {"a", KEY_A},         {"x", KEY_X},           {"Tab", KEY_TAB},
};

uint32_t Now() {
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

int main() {
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "wayland-keyboard: no Wayland display\n");
        return 1;
    }
    Globals globals;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &RegistryListener, &globals);
    wl_display_roundtrip(display);
    if (!globals.Seat || !globals.Manager) {
        std::fprintf(stderr, "wayland-keyboard: the compositor offers no virtual keyboard\n");
        return 1;
    }
    auto* keyboard =
        wl_proxy_marshal_constructor(globals.Manager, 0, &KeyboardInterface, globals.Seat, nullptr);

    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    xkb_rule_names names{"evdev", "pc105", "us", "", ""};
    xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap) {
        std::fprintf(stderr, "wayland-keyboard: no standard keymap\n");
        return 1;
    }
    char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    size_t size = std::strlen(text) + 1;
    int fd = memfd_create("keymap", MFD_CLOEXEC);
    if (fd < 0 || write(fd, text, size) != ssize_t(size)) return 1;
    wl_proxy_marshal(keyboard, Keymap, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, uint32_t(size));
    close(fd);
    std::free(text);
    const std::map<uint32_t, uint32_t> modifierMasks = {
        {KEY_LEFTCTRL, 1u << xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_CTRL)},
        {KEY_LEFTALT, 1u << xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_ALT)},
        {KEY_LEFTSHIFT, 1u << xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_SHIFT)},
    };
    wl_display_roundtrip(display);
    std::puts("ready");
    std::fflush(stdout);

    for (std::string line; std::getline(std::cin, line);) {
        std::vector<uint32_t> keys;
        std::istringstream parts(line);
        for (std::string name; std::getline(parts, name, '+');) {
            auto found = Codes.find(name);
            if (found == Codes.end()) {
                std::fprintf(stderr, "wayland-keyboard: no key '%s'\n", name.c_str());
                return 2;
            }
            keys.push_back(found->second);
        }
        // The client learns the modifiers from the modifiers request, as from a real keyboard's
        // compositor; the keys themselves from their codes. The presses and releases go in one
        // message, one millisecond apart: a tap however slowly the compositor or this program
        // gets its turn, as a client repeats a key held past the repeat delay (SDL does, from
        // the events' times).
        uint32_t held = 0, time = Now();
        for (uint32_t key : keys) {
            wl_proxy_marshal(keyboard, Key, time++, key, uint32_t(WL_KEYBOARD_KEY_STATE_PRESSED));
            if (modifierMasks.count(key)) {
                held |= modifierMasks.at(key);
                wl_proxy_marshal(keyboard, Modifiers, held, 0u, 0u, 0u);
            }
        }
        for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
            wl_proxy_marshal(keyboard, Key, time++, *key, uint32_t(WL_KEYBOARD_KEY_STATE_RELEASED));
            if (modifierMasks.count(*key)) {
                held &= ~modifierMasks.at(*key);
                wl_proxy_marshal(keyboard, Modifiers, held, 0u, 0u, 0u);
            }
        }
        wl_display_roundtrip(display);
        if (wl_display_get_error(display)) return 1;
        std::puts("typed");
        std::fflush(stdout);
    }
    wl_display_disconnect(display);
    return 0;
}
