#pragma once

// The tesvane program's entry, shared by its main() and the end-to-end tests:
// options, the bench or the machine's devices, the record keeping, and the
// main window's modal run. Returns the exit code (2 for a bad command line).

namespace tester {

int TesvaneMain(int argc, char** argv);

}  // namespace tester
