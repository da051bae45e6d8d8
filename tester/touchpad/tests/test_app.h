#pragma once

// The one application object of the touchpad tests, made on first use and
// kept until the process ends: Qt's input-device registry is torn down by
// static destructors that must not run after the application's.

#include <QApplication>

namespace tester::testing_support {

inline QApplication& App() {
  static int argc = 1;
  static char name[] = "tester_touchpad_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* instance = new QApplication(argc, argv);
  return *instance;
}

}  // namespace tester::testing_support
