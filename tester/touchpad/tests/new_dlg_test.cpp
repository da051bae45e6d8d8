/*
 * Drives a shown touchpad window through its public calls and synthetic Qt events. The results are
 * checked on the tab bar, the point-data button, the contact edits, and the canvas snapshot and
 * marks. Each test gets a fresh window that is already initialised, shown and active. The helpers
 * send keys where the window's filter looks for them, double-click a widget's centre and draw a
 * fixed two-sample stroke. The last test feeds samples from a second thread while the window
 * thread clears, then compares the surface on screen with the canvas.
 */
#include "tester/touchpad/new_dlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>

#include <atomic>
#include <thread>

#include "platform/dialog/dialog_template.h"
#include "tester/link/control_ids.h"
#include "tester/resources/touchpad/touchpad_dialog.h"
#include "tester/touchpad/drow_line.h"
#include "tester/touchpad/tests/test_app.h"

namespace tester {
namespace {

// Makes the application before the window member is built.
class WithApp : public testing::Test {
 protected:
  // A base class is built before the derived class's members, so the QApplication exists before
  // the CNewDlg member.
  WithApp() { testing_support::App(); }
};

class TouchWindowTest : public WithApp {
 protected:
  TouchWindowTest() {
    window.InitTouchView();
    window.touchActive = 1;
    window.show();
    tabs = dialog::control<QTabBar>(window, resources::kTouchTabControl);
    pointData = dialog::control<QRadioButton>(window, resources::kPointDataButton);
  }

  void Key(int key) {
    // Sends to the widget the window's filter takes as the key's origin, so PreTranslateKey acts
    // on it.
    QWidget* target = window.focusWidget() != nullptr ? window.focusWidget() : &window;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
  }

  void DoubleClick(QWidget* widget) {
    const QPointF inside(widget->width() / 2, widget->height() / 2);
    // The global position matters because the filter finds the child under it with childAt.
    QMouseEvent event(QEvent::MouseButtonDblClick, inside, widget->mapToGlobal(inside),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
  }

  // Draws something in the current mode and marks an edge in "Draw Point".
  void Scribble() {
    // Contact 1 stays on the left edge, and contact 2 is parked at 2000 with id 0x80, so it draws
    // nothing. In "Draw Line" the first call only starts the trace when id 0x05 is new, and the
    // second draws from y 470 to 600.
    window.AddTouchSamples(0, 470, 0, 470, 2000, 0, 2000, 0, 0x05, 0x80);
    window.AddTouchSamples(0, 470, 0, 600, 2000, 0, 2000, 0, 0x05, 0x80);
  }

  bool Blank() {
    const QImage image = window.canvas().Snapshot();
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (image.pixel(x, y) != kCanvasBackground) return false;
    // Only the left marks are checked, since that is the only edge Scribble touches.
    for (auto mark : window.canvas().Marks().left)
      if (mark) return false;
    return true;
  }

  CNewDlg window;
  QTabBar* tabs = nullptr;
  QRadioButton* pointData = nullptr;
};

TEST_F(TouchWindowTest, InitialisedOnDrawLineWithTheSurfaceFortyPixelsDown) {
  EXPECT_EQ(window.windowTitle(), QStringLiteral("TouchPad"));
  ASSERT_EQ(tabs->count(), 2);
  EXPECT_EQ(tabs->tabText(0), QStringLiteral("Draw Line"));
  EXPECT_EQ(tabs->tabText(1), QStringLiteral("Draw Point"));
  EXPECT_EQ(window.tabIndex(), 0);
  EXPECT_TRUE(pointData->isChecked());
  EXPECT_FALSE(pointData->isEnabled());
  EXPECT_EQ(window.showPointData(), 1);
  EXPECT_EQ(window.focusWidget(), tabs);
  EXPECT_EQ(window.canvas().LastId1(), 0x80);

  // The surface is as wide as the tab control's client area and 40 pixels
  // less high, its top 40 pixels below the client area's top.
  QWidget* surface = window.page()->surface();
  // The page lies 20 pixels below the tab bar's top and the surface 20 below the page's, which
  // makes 40.
  EXPECT_EQ(surface->mapTo(tabs, QPoint(0, 0)), QPoint(0, 40));
  EXPECT_EQ(window.canvas().Width(), tabs->width());
  // The canvas is the surface's height less 20, which is the tab bar's height less 40.
  EXPECT_EQ(window.canvas().Height(), tabs->height() - 40);
  // The whole canvas is visible inside the page.
  EXPECT_GE(window.page()->mapTo(tabs, QPoint(0, window.page()->height())).y(),
            40 + window.canvas().Height());
  EXPECT_TRUE(Blank());
  // The tab headers stay reachable: the page does not cover them.
  const QRect header = tabs->tabRect(1);
  // The page's mask leaves out its top 20 rows, so childAt must find no child at the header's
  // lower edge.
  EXPECT_EQ(tabs->childAt(header.center().x(), header.bottom()), nullptr);
}

TEST_F(TouchWindowTest, TabKeySwitchesModesAndClears) {
  Scribble();
  ASSERT_FALSE(Blank());
  Key(Qt::Key_Tab);
  EXPECT_EQ(window.tabIndex(), 1);
  EXPECT_EQ(tabs->currentIndex(), 1);
  EXPECT_TRUE(pointData->isEnabled());
  EXPECT_TRUE(Blank());

  // In "Draw Point" the samples mark the coverage.
  Scribble();
  EXPECT_EQ(window.canvas().Marks().left[63], 1);  // 600 * 100 / 941

  window.focusWidget()->clearFocus();  // a key to the window itself counts as well
  Key(Qt::Key_Tab);
  EXPECT_EQ(window.tabIndex(), 0);
  EXPECT_EQ(tabs->currentIndex(), 0);
  EXPECT_FALSE(pointData->isEnabled());
  EXPECT_TRUE(Blank());

  // Choosing a tab with the mouse does the same.
  Scribble();
  // Not blocked here, so currentChanged runs OnTabSelChange.
  tabs->setCurrentIndex(1);
  EXPECT_EQ(window.tabIndex(), 1);
  EXPECT_TRUE(pointData->isEnabled());
  EXPECT_TRUE(Blank());
}

TEST_F(TouchWindowTest, EnterSpaceDoubleClickAndClearEmptyTheSurface) {
  auto* clear = dialog::control<QPushButton>(window, resources::kTouchClearButton);
  // Enter, Return and Space go through the filter, the double-clicks hit the surface and the
  // status control, and the last entry presses the clear button.
  const std::function<void()> clears[] = {
      [&] { Key(Qt::Key_Return); },
      [&] { Key(Qt::Key_Enter); },
      [&] { Key(Qt::Key_Space); },
      [&] { DoubleClick(window.page()->surface()); },
      [&] { DoubleClick(dialog::control(window, ids::kTouchWindowStatus)); },
      [&] { clear->click(); },
  };
  for (int mode = 0; mode < 2; ++mode) {
    if (mode == 1) Key(Qt::Key_Tab);
    for (std::size_t i = 0; i < std::size(clears); ++i) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << ", way " << i);
      Scribble();
      ASSERT_FALSE(Blank());
      clears[i]();
      EXPECT_TRUE(Blank());
      EXPECT_TRUE(window.isVisible());  // Enter is OK, which only clears
    }
  }
  // Other keys leave the drawing alone.
  Scribble();
  // A falls to PreTranslateKey's default case.
  Key(Qt::Key_A);
  EXPECT_FALSE(Blank());
}

TEST_F(TouchWindowTest, PointDataButtonTogglesTheLabels) {
  Key(Qt::Key_Tab);
  // Each click flips the stored flag, and the button follows it.
  pointData->click();
  EXPECT_FALSE(pointData->isChecked());
  EXPECT_EQ(window.showPointData(), 0);
  pointData->click();
  EXPECT_TRUE(pointData->isChecked());
  EXPECT_EQ(window.showPointData(), 1);
}

TEST_F(TouchWindowTest, CloseAndEscapeHideKeepingTheTab) {
  Key(Qt::Key_Tab);
  Scribble();
  // close goes through closeEvent, which clears the canvas and sets touchActive to 0.
  window.close();
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(window.touchActive, 0);
  EXPECT_TRUE(Blank());

  // Shown again: the same window on the same tab.
  window.touchActive = 1;
  // The window was hidden, not destroyed, so showing it again finds the tab as it was left.
  window.show();
  EXPECT_EQ(window.tabIndex(), 1);
  EXPECT_EQ(tabs->currentIndex(), 1);

  // Escape is not taken by the tab bar, so it reaches QDialog's reject, which hides the window
  // without clearing.
  Key(Qt::Key_Escape);
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(window.touchActive, 0);
}

TEST_F(TouchWindowTest, TextsOfATouchingContactAreRed) {
  // The recolouring is queued, so the processEvents below runs the repaints.
  window.SetContactsDown(true, false);
  for (int id :
       {ids::kTouchWindowId1, ids::kTouchWindowPos1, ids::kTouchWindowId2, ids::kTouchWindowPos2}) {
    dialog::control<QLineEdit>(window, id)->setText(QStringLiteral("0x12"));
  }
  QApplication::processEvents();
  const QColor red(255, 0, 0);
  auto textColour = [&](int id) {
    QWidget* edit = dialog::control(window, id);
    edit->grab();  // the colour is chosen when the edit paints
    return edit->palette().color(QPalette::Text);
  };
  EXPECT_EQ(textColour(ids::kTouchWindowId1), red);
  EXPECT_EQ(textColour(ids::kTouchWindowPos1), red);
  EXPECT_NE(textColour(ids::kTouchWindowId2), red);
  EXPECT_NE(textColour(ids::kTouchWindowPos2), red);

  // Both flags change here, so all four edits are repainted.
  window.SetContactsDown(false, true);
  QApplication::processEvents();
  EXPECT_NE(textColour(ids::kTouchWindowId1), red);
  EXPECT_EQ(textColour(ids::kTouchWindowPos2), red);
}

TEST_F(TouchWindowTest, WorkerDrawsWhileTheWindowClearsAndTheSurfaceShowsTheCanvas) {
  Key(Qt::Key_Tab);
  std::atomic<bool> done{false};
  // In "Draw Point", contact 1 runs down the left edge and contact 2 along the top, with a clear
  // every 100 samples. Meanwhile the loop below clears and processes events on the window thread.
  std::thread worker([&] {
    for (int i = 0; i < 2000; ++i) {
      const int y = i % 941;
      window.AddTouchSamples(0, y, 0, y, 1919 - i % 1919, 0, 1919 - i % 1919, 0, 0x01, 0x02);
      if (i % 100 == 0) window.ClearCanvas();
    }
    done = true;
  });
  while (!done) {
    window.ClearCanvas();
    QApplication::processEvents();
  }
  worker.join();
  // One sample after the worker ends leaves a known drawing for the comparison.
  window.AddTouchSamples(0, 0, 0, 500, 0, 0, 960, 471, 0x01, 0x02);
  QApplication::processEvents();  // the queued repaint request
  // The surface is 20 rows taller than the canvas, so only the canvas's rectangle is compared.
  QImage shown = window.page()->surface()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QImage canvas = window.canvas().Snapshot();
  EXPECT_EQ(shown.copy(canvas.rect()), canvas);
}

}  // namespace
}  // namespace tester
