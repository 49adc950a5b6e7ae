/* Reads an X window's pixels, for a test that must find a control it
 * cannot ask the program about, or keep a picture of the window.
 *
 *   x_window_pixels runs <window id> <y>
 *       the runs of light pixels along row y of the window, one a line as
 *       "<first x> <last x>": the tabs of a strip drawn on a dark picture
 *   x_window_pixels shot <window id> <file.ppm>
 *       the whole window as a binary PPM picture
 * Exits 0, 1 on a bad call, 2 without the display or the window.
 * Built by tests/desktop/kwin_test.sh. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

static int failed;

static int on_error(Display* display, XErrorEvent* error)
{
    (void)display;
    (void)error;
    failed = 1;
    return 0;
}

/* The byte of a 24-bit colour that `mask` selects. */
static unsigned channel(unsigned long pixel, unsigned long mask)
{
    if (!mask)
        return 0;
    while (!(mask & 1)) {
        mask >>= 1;
        pixel >>= 1;
    }
    return (unsigned)(pixel & mask) * 255u / (unsigned)mask;
}

int main(int argc, char** argv)
{
    if (argc != 4 || (strcmp(argv[1], "runs") != 0 && strcmp(argv[1], "shot") != 0)) {
        fprintf(stderr, "usage: x_window_pixels runs <window> <y> | shot <window> <file.ppm>\n");
        return 1;
    }
    const int runs = strcmp(argv[1], "runs") == 0;
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "x_window_pixels: no X display\n");
        return 2;
    }
    XSetErrorHandler(on_error);
    const Window window = (Window)strtoul(argv[2], NULL, 0);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || failed) {
        fprintf(stderr, "x_window_pixels: no window %s\n", argv[2]);
        return 2;
    }
    const int width = attributes.width;
    const int y = runs ? atoi(argv[3]) : 0;
    const int height = runs ? 1 : attributes.height;
    if (y < 0 || y >= attributes.height) {
        fprintf(stderr, "x_window_pixels: row %d is outside the window\n", y);
        return 1;
    }
    XImage* image = XGetImage(display, window, 0, y, (unsigned)width, (unsigned)height, AllPlanes, ZPixmap);
    if (!image || failed) {
        fprintf(stderr, "x_window_pixels: cannot read the window's pixels\n");
        return 2;
    }
    const unsigned long r = image->red_mask, g = image->green_mask, b = image->blue_mask;
    if (runs) {
        int start = -1;
        for (int x = 0; x <= width; ++x) {
            int light = 0;
            if (x < width) {
                const unsigned long p = XGetPixel(image, x, 0);
                light = channel(p, r) * 299 + channel(p, g) * 587 + channel(p, b) * 114 > 180 * 1000;
            }
            if (light && start < 0)
                start = x;
            if (!light && start >= 0) {
                printf("%d %d\n", start, x - 1);
                start = -1;
            }
        }
    } else {
        FILE* out = fopen(argv[3], "wb");
        if (!out) {
            fprintf(stderr, "x_window_pixels: cannot write %s\n", argv[3]);
            return 2;
        }
        fprintf(out, "P6\n%d %d\n255\n", width, height);
        for (int row = 0; row < height; ++row)
            for (int x = 0; x < width; ++x) {
                const unsigned long p = XGetPixel(image, x, row);
                const unsigned char rgb[3]
                    = {(unsigned char)channel(p, r), (unsigned char)channel(p, g), (unsigned char)channel(p, b)};
                fwrite(rgb, 1, 3, out);
            }
        fclose(out);
    }
    XDestroyImage(image);
    XCloseDisplay(display);
    return 0;
}
