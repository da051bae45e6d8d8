/*
 * gtest checks of the dialog-unit arithmetic and of buildDialog. Widget tests call app() first, so
 * one QApplication exists before any widget is made.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>

#include "platform/dialog/dialog_template.h"

namespace {

// Kept in static storage because QApplication holds on to argc and argv for as long as it lives.
int argc = 1;
char name[] = "dialog_template_test";
char* argv[] = {name, nullptr};

QApplication& app() {
  static QApplication instance(argc, argv);
  return instance;
}

TEST(DialogUnits, ConvertsWithTheClassicRule) {
  // Base units 6 x 13 (an 8-point dialog font at 96 dpi).
  dialog::DialogUnits units(6, 13);
  // mulDiv(4, 6, 4) = (24 + 2) / 4 = 6 and mulDiv(8, 13, 8) = (104 + 4) / 8 = 13.
  EXPECT_EQ(units.toPixelsX(4), 6);
  EXPECT_EQ(units.toPixelsY(8), 13);
  // (3228 + 2) / 4 = 807 and (4160 + 4) / 8 = 520.
  EXPECT_EQ(units.toPixelsX(538), 807);
  EXPECT_EQ(units.toPixelsY(320), 520);
  // Adjacent controls share an edge exactly, whatever the rounding.
  QRect left = units.toPixels(10, 10, 17, 17);
  QRect right = units.toPixels(27, 10, 17, 17);
  // Both sides are mulDiv(27, 6, 4) = 41, since the left rectangle's right edge is computed from x
  // + width.
  EXPECT_EQ(left.x() + left.width(), right.x());
}

TEST(BuildDialog, CreatesEveryControlByIdAtItsPlace) {
  app();
  dialog::DialogSpec spec;
  spec.caption = QStringLiteral("Caption");
  spec.width = 200;
  spec.height = 100;
  // Only the OwnerDrawn entry is replaced by the factory; every other kind gets its default
  // widget.
  spec.controls = {
      {1001, dialog::ControlKind::Button, 10, 10, 50, 14, QStringLiteral("Update"),
       dialog::Disabled},
      {1003, dialog::ControlKind::Edit, 10, 30, 40, 12, {}, dialog::ReadOnly | dialog::UpperCase},
      {1017, dialog::ControlKind::Progress, 70, 10, 11, 80, {}, dialog::Vertical},
      {1048, dialog::ControlKind::Slider, 90, 10, 100, 15, {}, dialog::NoTicks},
      {dialog::kNoId, dialog::ControlKind::Label, 10, 50, 30, 8, QStringLiteral("L1"), 0},
      {1099, dialog::ControlKind::OwnerDrawn, 10, 70, 17, 17, {}, 0},
  };
  QWidget window;
  int customMade = 0;
  dialog::DialogUnits units = dialog::buildDialog(
      window, spec, [&](const dialog::ControlSpec& control, QWidget* parent) -> QWidget* {
        if (control.kind != dialog::ControlKind::OwnerDrawn) return nullptr;
        ++customMade;
        return new QLabel(QStringLiteral("custom"), parent);
      });
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Caption"));
  // The fixed window size is the spec's 200 × 100 units converted with the same base units.
  EXPECT_EQ(window.size(), QSize(units.toPixelsX(200), units.toPixelsY(100)));

  auto* update = dialog::control<QPushButton>(window, 1001);
  ASSERT_NE(update, nullptr);
  EXPECT_FALSE(update->isEnabled());
  EXPECT_EQ(update->text(), QStringLiteral("Update"));
  EXPECT_EQ(update->geometry(), units.toPixels(10, 10, 50, 14));

  auto* edit = dialog::control<QLineEdit>(window, 1003);
  ASSERT_NE(edit, nullptr);
  EXPECT_TRUE(edit->isReadOnly());
  edit->setText(QStringLiteral("2f24"));
  edit->selectAll();
  // Inserting over the selection replaces "2f24" with "ab", which the validator raises to "AB".
  edit->insert(QStringLiteral("ab"));
  EXPECT_EQ(edit->text(), QStringLiteral("AB"));

  auto* progress = dialog::control<QProgressBar>(window, 1017);
  ASSERT_NE(progress, nullptr);
  EXPECT_EQ(progress->orientation(), Qt::Vertical);
  ASSERT_NE(dialog::control<QSlider>(window, 1048), nullptr);
  // The factory is consulted for all six controls but creates a widget only once.
  EXPECT_EQ(customMade, 1);
  auto* custom = dialog::control<QLabel>(window, 1099);
  ASSERT_NE(custom, nullptr);
  EXPECT_EQ(custom->text(), QStringLiteral("custom"));
  // The id-less label is the first unnamed control, hence "static_0".
  auto* label = window.findChild<QLabel*>(QStringLiteral("static_0"));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), QStringLiteral("L1"));
}

}  // namespace
