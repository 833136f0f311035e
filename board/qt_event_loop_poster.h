#pragma once
// A HandOff poster that queues calls on the Qt event loop of the application's
// main thread.

#include "board/hand_off.h"

HandOff::Poster QtEventLoopPoster();
