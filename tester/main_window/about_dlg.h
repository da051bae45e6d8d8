#pragma once

// CAboutDlg: the help dialog (dialog 100) with the product name in static
// 1063 and how each button maps onto LEDs, lightbar and motors.

#include <QDialog>

namespace tester {

class CAboutDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
};

}  // namespace tester
