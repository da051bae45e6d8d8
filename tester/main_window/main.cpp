// tesvane: the controller tester (see tesvane_main.h).

#include "tester/main_window/tesvane_main.h"

int main(int argc, char** argv) {
  return tester::TesvaneMain(argc, argv);
}
