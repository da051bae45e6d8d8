#pragma once

// CRecordDlg: the "Test record" window. A thin shell: its controls carry
// their ids as object names, a QtDisplay applies what the behaviour posts,
// and the serial field hands the scanner's text to the behaviour on Enter.
// Like the tester's other secondary windows it is hidden on close and lives
// until the program ends.

#include <QDialog>

#include <memory>

#include "tester/main_window/qt_display.h"
#include "tester/record_window/record_window_behaviour.h"
#include "tester/widgets/screen_rate_painting.h"

namespace tester {

class CRecordDlg : public QDialog {
  Q_OBJECT

 public:
  // `frameMs` paces the window's batches as in the main window.
  CRecordDlg(records::StationProfile profile, std::function<void(records::TestRecord)> submit,
             std::uint32_t frameMs = ScreenFrameMs(), QWidget* parent = nullptr);
  ~CRecordDlg() override;

  RecordWindowBehaviour& behaviour() { return *behaviour_; }
  QtDisplay& display() { return *display_; }

  // Shows the window in front (F2 or the main window's context menu).
  void showInFront();

 private:
  std::unique_ptr<QtDisplay> display_;
  std::unique_ptr<RecordWindowBehaviour> behaviour_;
};

}  // namespace tester
