#pragma once

// The whole flashory program: command line, QApplication, the bench or the
// real devices, an optional package file, and the application's modal run.
// main() is only this call, so end-to-end tests start the same entry.

namespace upgrader {

int FlashoryMain(int argc, char** argv);

}  // namespace upgrader
