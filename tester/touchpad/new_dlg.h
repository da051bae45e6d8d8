#pragma once

// CNewDlg: the touchpad window (dialog 130, "TouchPad"). It shows the two
// touchpad contacts on a large drawing surface, as traces ("Draw Line") or as
// points with an edge-coverage test ("Draw Point"), with the contacts' id and
// position texts, the connection text and two lamps above it. The main window
// creates it once, calls InitTouchView, and from then on only shows it;
// closing or cancelling hides it, it is never destroyed while the program runs.
//
// Threads: the poll worker may call ClearCanvas, AddTouchSamples and
// SetContactsDown and read or write touchActive at any time; they never touch
// a widget and never wait for the window thread. Everything else (the
// controls 1094, 1015..1018, 1002, 1003, showing the window) belongs to the
// window thread.

#include <QDialog>

#include <atomic>
#include <cstdint>

#include "tester/link/display.h"
#include "tester/touchpad/touch_canvas.h"

class QTabBar;
class QRadioButton;

namespace tester {

class CDrowLine;
class CMyButton;

class CNewDlg : public QDialog {
  Q_OBJECT

 public:
  // Builds dialog 130 (without a parent window in the program).
  explicit CNewDlg(QWidget* parent = nullptr);

  // Sets up the tabs "Draw Line" and "Draw Point", creates the drawing page
  // 40 pixels below the top of the tab control, selects "Draw Line", resets
  // the traces' contact ids and sets up the canvas. Window thread, once.
  void InitTouchView();

  // Empties the drawing surface and the edge-coverage marks. Any thread.
  void ClearCanvas();

  // Draws one pair of samples in the current mode: positions in touch units
  // (2000 = not touching), "previous" one report earlier; ids with bit 7 set
  // are not drawn. Any thread.
  void AddTouchSamples(int previous1X, int previous1Y, int current1X, int current1Y, int previous2X,
                       int previous2Y, int current2X, int current2Y, std::uint8_t id1,
                       std::uint8_t id2);
  void AddTouchSamples(const TouchSamples& samples);

  // Stores contact1Down and contact2Down and has the texts of 1015/1016 and
  // 1017/1018 recoloured (red while the contact touches). Any thread.
  void SetContactsDown(bool contact1, bool contact2);

  // 1 while the main window may feed samples; cleared when the window is
  // closed or cancelled.
  std::atomic<std::uint8_t> touchActive{0};
  // 1 while contact 1 / 2 touches (see SetContactsDown).
  std::atomic<std::uint8_t> contact1Down{0};
  std::atomic<std::uint8_t> contact2Down{0};

  // Selected tab: 0 "Draw Line", 1 "Draw Point".
  int tabIndex() const { return tabIndex_.load(std::memory_order_relaxed); }
  // 1 while "DisplayPointData" is checked.
  int showPointData() const { return showPointData_.load(std::memory_order_relaxed); }

  TouchCanvas& canvas() { return canvas_; }
  CDrowLine* page() const { return page_; }
  CMyButton* connectionLamp() const;
  CMyButton* clickLamp() const;

 public slots:
  // OK (Enter): clears the canvas; the window stays open.
  void accept() override;
  // Cancel (Esc, close): touchActive = 0, the window is hidden.
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  // Sees every key and double-click of the window before it is handled, and
  // always lets it go on.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetUpCanvas();
  void OnTabSelChange(int index);
  void OnClearClicked();
  void OnPointDataClicked();
  void SelectTab(int index);
  void PreTranslateKey(int key);
  void RequestRepaint();
  void WatchChildren();

  TouchCanvas canvas_;
  std::atomic<int> tabIndex_{0};
  std::atomic<int> showPointData_{0};
  std::atomic<bool> repaintPending_{false};
  QTabBar* tabs_ = nullptr;
  QRadioButton* pointData_ = nullptr;
  CDrowLine* page_ = nullptr;
};

}  // namespace tester
