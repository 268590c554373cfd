// A window of the program's size that fills itself with one colour. Its first frame is timed,
// saved to the picture named by TIRVEN_SCREENSHOT (with the time as its "first-frame-ns" text) and
// closed, as the program does with its own: the floor the program's start-up is compared with.
#pragma once

#include <QElapsedTimer>

namespace tirven::bench {

/** Runs the bare window to its end; `sinceStart` was started at the top of main. */
int bareWindow(int argc, char **argv, const QElapsedTimer &sinceStart);

} // namespace tirven::bench
