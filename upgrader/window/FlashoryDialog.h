#pragma once

// The upgrader's main window on screen: dialog 102 built from its template,
// a thin shell that carries out what CFlashoryDlg asks (texts, button state,
// progress, message boxes, timers) and hands the button, the timers and
// calls from other threads to it on the window thread.

#include <QDialog>

#include <map>
#include <memory>

#include "upgrader/window/FlashoryDlg.h"
#include "upgrader/window/FlashoryView.h"

class QTimer;

namespace upgrader {

class FlashoryDialog final : public QDialog, public FlashoryView {
  Q_OBJECT

 public:
  // Builds the controls and runs CFlashoryDlg::OnInitDialog.
  explicit FlashoryDialog(FlashoryServices services, QWidget* parent = nullptr);
  ~FlashoryDialog() override;

  CFlashoryDlg& behaviour() { return *behaviour_; }

  // FlashoryView
  void SetCaption(const std::string& text) override;
  void SetControlText(int id, const std::string& text) override;
  void EnableControl(int id, bool enabled) override;
  void SetProgressRange(int lower, int upper) override;
  void SetProgressPos(int position) override;
  void MessageBox(const std::string& text, const std::string& caption) override;
  bool IsShiftKeyHeld() override;
  void SetTimer(int id, unsigned periodMs) override;
  void KillTimer(int id) override;
  void Post(std::function<void()> action) override;

  // Ends the behaviour (timers, notifications, work thread) when the window
  // closes.
  void done(int result) override;

 private:
  void fitLabelsToThisDesktop();

  std::map<int, QTimer*> timers_;
  std::unique_ptr<CFlashoryDlg> behaviour_;
};

}  // namespace upgrader
