// The shipped tesvane's own main(), built once more under another name so an
// end-to-end test can start the program in its own process, exactly as the
// binary does.
#include "tester/main_window/tests/e2e/tesvane_entry.h"

#define main TesvaneMain
#include "tester/main_window/main.cpp"  // NOLINT(bugprone-suspicious-include)
#undef main
