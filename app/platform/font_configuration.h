#pragma once

namespace liaison {

// Reads the desktop's font configuration (its files, its caches): the
// longest single step before the window can measure its first text, and
// one that needs neither the window system nor Qt. Run on a thread of its
// own as soon as the program knows it will show its window, it goes on
// beside the rest of the start; it must have ended before the first text is
// measured, since the library would otherwise read it all a second time
// rather than wait for it.
void readFontConfiguration();

} // namespace liaison
