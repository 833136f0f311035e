#include "board/board.h"

// Placeholder until the receiver lands: there is no receiver thread to stop yet.
void CBoard::StopReceiver() {}
void CBoard::StartReceiver() {}
