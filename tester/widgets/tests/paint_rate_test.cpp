// The paint side of the live display: batches of changes paced to the
// screen's frames, windows painted at most once per frame, and group boxes
// that copy their own unchanging face.

#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>

#include <memory>

#include "platform/timing.h"
#include "tester/widgets/frame_pacer.h"
#include "tester/widgets/screen_rate_painting.h"
#include "tester/widgets/static_paint_cache.h"

namespace tester {
namespace {

int argc = 1;
char name[] = "paint_rate_test";
char* argv[] = {name, nullptr};

QApplication& App() {
  static QApplication* instance = new QApplication(argc, argv);
  return *instance;
}

void ProcessEvents() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// A window that records its paints and the colour it showed last.
class CountingWindow : public QWidget {
 public:
  int paints = 0;
  QColor colour = Qt::white;
  QColor shown;

 protected:
  void paintEvent(QPaintEvent*) override {
    ++paints;
    shown = colour;
    QPainter(this).fillRect(rect(), colour);
  }
};

TEST(ScreenRatePainting, PaintsAWindowOncePerFrameWithEveryChangeOfThatFrame) {
  App();
  timing::VirtualClock clock;
  timing::ScopedClock scoped(clock);
  ScreenRatePainting painting(16);
  CountingWindow window;
  window.resize(40, 40);
  window.show();
  for (int i = 0; i < 50 && window.paints == 0; ++i) ProcessEvents();
  ASSERT_GT(window.paints, 0);

  // Within the frame of that paint: changes are held...
  clock.advanceMs(10);
  const int painted = window.paints;
  window.colour = Qt::red;
  window.update();
  ProcessEvents();
  window.colour = Qt::green;
  window.update();
  ProcessEvents();
  EXPECT_EQ(window.paints, painted);

  // ...and one paint at the end of the frame shows the last of them.
  clock.advanceMs(6);
  ProcessEvents();
  EXPECT_EQ(window.paints, painted + 1);
  EXPECT_EQ(window.shown, QColor(Qt::green));

  // A change a whole frame after the last paint is painted at once.
  clock.advanceMs(16);
  window.colour = Qt::blue;
  window.update();
  ProcessEvents();
  EXPECT_EQ(window.paints, painted + 2);
  EXPECT_EQ(window.shown, QColor(Qt::blue));
}

TEST(FramePacer, AppliesTheFirstBatchOfAFrameAtOnceAndLaterOnesAtTheNextFrame) {
  App();
  timing::VirtualClock clock;
  timing::ScopedClock scoped(clock);
  QObject receiver;
  int applied = 0;
  auto pacer = std::make_unique<FramePacer>(
      receiver, [&] { ++applied; }, 16);

  clock.advanceMs(3);
  pacer->wake();
  ProcessEvents();
  EXPECT_EQ(applied, 1);

  // A second batch in the same frame waits for the frame's end, however long
  // the window thread runs meanwhile.
  pacer->wake();
  ProcessEvents();
  clock.advanceMs(12);
  ProcessEvents();
  EXPECT_EQ(applied, 1);
  clock.advanceMs(1);
  ProcessEvents();
  EXPECT_EQ(applied, 2);

  // A batch applied outside the pacer counts as its frame's batch too.
  clock.advanceMs(16);
  pacer->noteApplied();
  pacer->wake();
  ProcessEvents();
  EXPECT_EQ(applied, 2);
  clock.advanceMs(16);
  ProcessEvents();
  EXPECT_EQ(applied, 3);

  // Nothing runs once the pacer is gone, neither queued nor scheduled calls.
  pacer->wake();
  pacer->wake();
  pacer.reset();
  clock.advanceMs(32);
  ProcessEvents();
  EXPECT_EQ(applied, 3);
}

class CountingBox : public QGroupBox {
 public:
  using QGroupBox::QGroupBox;
  int paints = 0;

 protected:
  void paintEvent(QPaintEvent* event) override {
    ++paints;
    QGroupBox::paintEvent(event);
  }
};

struct BoxWindow {
  QWidget window;
  CountingBox box{QStringLiteral("Lightbar 灯条"), &window};
  CountingBox disabled{QStringLiteral("Off"), &window};
  QLineEdit value{QStringLiteral("128"), &box};

  BoxWindow() {
    window.resize(300, 200);
    box.setGeometry(10, 10, 180, 150);
    disabled.setGeometry(200, 10, 90, 80);
    disabled.setEnabled(false);
    value.setGeometry(20, 40, 70, 20);
  }
  QImage grab() { return window.grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

TEST(StaticPaintCache, GroupBoxesLookTheSameAndPaintThemselvesOnlyWhenTheyChange) {
  App();
  BoxWindow plain;
  BoxWindow cached;
  StaticPaintCache cache;
  cache.watch(cached.box);
  cache.watch(cached.disabled);
  EXPECT_EQ(cached.grab(), plain.grab());
  ProcessEvents();
  EXPECT_EQ(cached.grab(), plain.grab());

  // A live value in the box: the box's own painting is copied, not redone.
  const int boxPaints = cached.box.paints;
  for (const char* text : {"129", "130", "131"}) {
    cached.value.setText(QString::fromLatin1(text));
    plain.value.setText(QString::fromLatin1(text));
    EXPECT_EQ(cached.grab(), plain.grab()) << text;
  }
  EXPECT_EQ(cached.box.paints, boxPaints);

  // A new title, or the box enabled, is painted anew: once on the window
  // and once into the cache, and then copied again.
  cached.box.setTitle(QStringLiteral("Touch"));
  plain.box.setTitle(QStringLiteral("Touch"));
  cached.disabled.setEnabled(true);
  plain.disabled.setEnabled(true);
  EXPECT_EQ(cached.grab(), plain.grab());
  ProcessEvents();
  cached.value.setText(QStringLiteral("132"));
  plain.value.setText(QStringLiteral("132"));
  EXPECT_EQ(cached.grab(), plain.grab());
  EXPECT_EQ(cached.box.paints, boxPaints + 2);
}

}  // namespace
}  // namespace tester
