// Test entry with an application object: Qt SQL's driver objects are
// QObjects, and without an application the main thread's Qt thread data is
// made on the fly and never released, which the leak checker reports.

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  QCoreApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
