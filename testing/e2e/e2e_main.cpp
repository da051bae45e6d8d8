// main() of the end-to-end test programs: a private display and network
// namespace for the process, then the tests. Listing the tests needs neither.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "testing/e2e/session.h"

int main(int argc, char** argv) {
  bool listing = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--gtest_list_tests", 18) == 0) listing = true;
  }
  std::unique_ptr<e2e::Session> session;
  if (!listing) {
    session = std::make_unique<e2e::Session>();
    if (!session->ready()) return 1;
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
