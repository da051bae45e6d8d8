// flashory: the controller firmware upgrader (see FlashoryMain.h).

#include "upgrader/window/FlashoryMain.h"

int main(int argc, char** argv) {
  return upgrader::FlashoryMain(argc, argv);
}
