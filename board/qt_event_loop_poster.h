#pragma once
// A HandOff poster that queues calls on the Qt event loop of the thread that
// creates it (the board's owner). Create it on that thread.

#include "board/hand_off.h"

HandOff::Poster QtEventLoopPoster();
// The timed poster for ExpectBy, on the same loop. Create it on that thread too.
HandOff::TimedPoster QtEventLoopTimedPoster();
