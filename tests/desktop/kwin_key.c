/* Presses and releases one key as KWin's own input, through its
 * org_kde_kwin_fake_input protocol: what a real keyboard does, seen by the
 * compositor before any window. KWin offers the protocol only to a program
 * whose desktop entry names it (X-KDE-Wayland-Interfaces).
 *
 *   kwin_key <linux key code>     e.g. 60 for F2
 * Exits 0 once the compositor has the key, 2 when the protocol is refused.
 * Built by tests/desktop/kwin_test.sh with the generated protocol code. */
#include "fake-input-client-protocol.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wayland-client.h>

static struct org_kde_kwin_fake_input* fake_input;
static uint32_t fake_input_version;

static void on_global(void* data, struct wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
{
    (void)data;
    if (strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4) {
        fake_input = wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4);
        fake_input_version = version;
    }
}

static void on_global_remove(void* data, struct wl_registry* registry, uint32_t name)
{
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registry_listener = {on_global, on_global_remove};

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: kwin_key <linux key code>\n");
        return 1;
    }
    const uint32_t key = (uint32_t)strtoul(argv[1], NULL, 10);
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
    org_kde_kwin_fake_input_keyboard_key(fake_input, key, 1);
    wl_display_roundtrip(display);
    org_kde_kwin_fake_input_keyboard_key(fake_input, key, 0);
    wl_display_roundtrip(display);
    org_kde_kwin_fake_input_destroy(fake_input);
    wl_display_disconnect(display);
    return 0;
}
