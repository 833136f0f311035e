#pragma once
// Nothing a test program starts outlives it: the program becomes the parent of
// every orphan among its descendants (a broker's or a board's child left
// behind, a daemon that detached itself) and, as it exits, kills and reaps
// whatever of them still runs, naming each on standard error.

// Call once, at the start of main().
void AdoptOrphansAndEndThemAtExit();
