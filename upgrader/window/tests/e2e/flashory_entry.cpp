// The shipped flashory's own main(), built once more under another name so an
// end-to-end test can start the program in its own process, exactly as the
// binary does.
#include "upgrader/window/tests/e2e/flashory_entry.h"

#define main FlashoryMain
#include "upgrader/window/main.cpp"  // NOLINT(bugprone-suspicious-include)
#undef main
