#pragma once
// A HandOff poster that queues calls on the Qt event loop of the thread that
// creates it (the board's owner). Create it on that thread.

#include "board/hand_off.h"

HandOff::Poster QtEventLoopPoster();
