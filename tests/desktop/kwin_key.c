/* Presses and releases one key, or clicks the left button at a place on
 * the screen, as KWin's own input, through its org_kde_kwin_fake_input
 * protocol: what a real keyboard or mouse does, seen by the compositor
 * before any window (a click on an Xwayland window reaches it as a real
 * click, which xdotool's, inside Xwayland, does not while the compositor's
 * pointer is elsewhere). KWin offers the protocol only to a program whose
 * desktop entry names it (X-KDE-Wayland-Interfaces).
 *
 *   kwin_key <linux key code>     e.g. 60 for F2
 *   kwin_key click <x> <y>        the left button at x,y of the screen
 * Exits 0 once the compositor has the input, 2 when the protocol is
 * refused. Built by tests/desktop/kwin_test.sh with the generated protocol
 * code. */
#include "fake-input-client-protocol.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <wayland-client.h>

/* linux/input-event-codes.h */
enum { kLeftButton = 0x110 };

static struct org_kde_kwin_fake_input* fake_input;

static void on_global(void* data, struct wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
{
    (void)data;
    if (strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4)
        fake_input = wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4);
}

static void on_global_remove(void* data, struct wl_registry* registry, uint32_t name)
{
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registry_listener = {on_global, on_global_remove};

/* Time for the window under the pointer to hear of it before the press. */
static void pause_ms(long ms)
{
    struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&t, NULL);
}

int main(int argc, char** argv)
{
    const int click = argc == 4 && strcmp(argv[1], "click") == 0;
    if (argc != 2 && !click) {
        fprintf(stderr, "usage: kwin_key <linux key code> | kwin_key click <x> <y>\n");
        return 1;
    }
    struct wl_display* display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "kwin_key: no Wayland display\n");
        return 1;
    }
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    wl_display_roundtrip(display);
    if (!fake_input) {
        fprintf(stderr, "kwin_key: the compositor offers no org_kde_kwin_fake_input (v4)\n");
        wl_display_disconnect(display);
        return 2;
    }
    org_kde_kwin_fake_input_authenticate(fake_input, "kwin_key", "test input");
    if (click) {
        const double x = strtod(argv[2], NULL), y = strtod(argv[3], NULL);
        org_kde_kwin_fake_input_pointer_motion_absolute(fake_input, wl_fixed_from_double(x), wl_fixed_from_double(y));
        wl_display_roundtrip(display);
        pause_ms(100);
        org_kde_kwin_fake_input_button(fake_input, kLeftButton, 1);
        wl_display_roundtrip(display);
        pause_ms(50);
        org_kde_kwin_fake_input_button(fake_input, kLeftButton, 0);
    } else {
        const uint32_t key = (uint32_t)strtoul(argv[1], NULL, 10);
        org_kde_kwin_fake_input_keyboard_key(fake_input, key, 1);
        wl_display_roundtrip(display);
        org_kde_kwin_fake_input_keyboard_key(fake_input, key, 0);
    }
    wl_display_roundtrip(display);
    org_kde_kwin_fake_input_destroy(fake_input);
    wl_display_disconnect(display);
    return 0;
}
