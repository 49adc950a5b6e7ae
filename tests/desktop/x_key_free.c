/* Whether another X client holds a grab of F2 on the display: tries to
 * grab it and reports a refusal. Exits 0 when the key is free, 1 when held,
 * 2 without a display. Built by tests/desktop/kwin_test.sh. */
#include <stdio.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

static int refused;

static int on_error(Display* display, XErrorEvent* error)
{
    (void)display;
    if (error->error_code == BadAccess)
        refused = 1;
    return 0;
}

int main(void)
{
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "x_key_free: no X display\n");
        return 2;
    }
    XSetErrorHandler(on_error);
    const KeyCode keycode = XKeysymToKeycode(display, XK_F2);
    XGrabKey(display, keycode, 0, DefaultRootWindow(display), True, GrabModeAsync, GrabModeAsync);
    XSync(display, False);
    XCloseDisplay(display);
    return refused ? 1 : 0;
}
