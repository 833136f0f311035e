#pragma once
// A HandOff poster that queues calls on the Qt event loop of the thread that
// creates it (the board's owner). Create it on that thread.

#include "board/hand_off.h"

HandOff::Poster QtEventLoopPoster();
// A HandOff timed poster on the same loop, or none when the system gives no
// timer. Create it on that thread too.
HandOff::TimedPoster QtEventLoopTimedPoster();
