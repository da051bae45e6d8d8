// tesvane --simulate=line-pass / line-fail, driven as an operator does: F2
// on the main window, the serial scanned into the "Test record" window and
// Enter, the pad exercised and pulled out; then the verdict on screen and the
// row in the station's database.

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "tester/main_window/tesvane_dlg.h"
#include "tester/main_window/tesvane_main.h"
#include "tester/record_window/record_dlg.h"
#include "tester/records/record_database.h"
#include "tester/records/tests/postgres_server.h"

namespace tester {
namespace {

// The operator's steps, run by a timer inside the program's own event loop.
struct Operator {
  std::string expectedVerdict;
  std::string database;    // where the program was told to store, as --record-db takes it
  std::string screenshot;  // where to save the record window, if anywhere
  int step = 0;
  int ticks = 0;
  bool done = false;
  std::string seenVerdict;
  std::string seenSerial;
  std::vector<records::TestRecord> rows;
};

Operator* current = nullptr;

template <typename Widget>
Widget* TopLevel() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* found = qobject_cast<Widget*>(widget); found && found->isVisible()) return found;
  }
  return nullptr;
}

QString ControlText(QWidget* window, int id) {
  QWidget* control = window->findChild<QWidget*>(QString::number(id));
  if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->text();
  if (auto* label = qobject_cast<QLabel*>(control)) return label->text();
  return {};
}

void Tick(QTimer* timer) {
  Operator& op = *current;
  // Far beyond the scenario's 11 s: give up and close the program.
  const bool timedOut = ++op.ticks > 60000 / 50;
  auto* main = TopLevel<CTesvaneDlg>();
  auto* record = TopLevel<CRecordDlg>();
  switch (op.step) {
    case 0:
      // F2 on the main window, once it is up and in front.
      if (record != nullptr) {
        op.step = 1;
      } else if (main != nullptr && QGuiApplication::focusWindow() != main->windowHandle()) {
        main->activateWindow();
      } else if (main != nullptr) {
        QTest::keyClick(main->windowHandle(), Qt::Key_F2);
      }
      break;
    case 1:
      if (record == nullptr) break;
      // The scanner types into the focused serial field and presses Enter.
      if (auto* serial = record->findChild<QLineEdit*>("1602");
          serial && serial->hasFocus() &&
          QGuiApplication::focusWindow() == record->windowHandle()) {
        QTest::keyClicks(serial, "SN-0042");
        QTest::keyClick(serial, Qt::Key_Return);
        op.step = 2;
      } else {
        record->activateWindow();
      }
      break;
    case 2:
      // The verdict once the pad has been pulled out.
      if (ControlText(record, 1603) == "Serial: SN-0042") op.seenSerial = "SN-0042";
      if (ControlText(record, 1600) == "No pad connected" && !ControlText(record, 1601).isEmpty() &&
          ControlText(record, 1601) != "testing") {
        op.seenVerdict = ControlText(record, 1601).toStdString();
        op.step = 3;
      }
      break;
    case 3: {
      std::string error;
      records::RecordDatabase database(*records::ParseRecordTarget(op.database, error));
      if (database.open(error)) {
        if (auto rows = database.records({}, error); rows && !rows->empty()) {
          op.rows = *rows;
          op.step = 4;
        }
      }
      break;
    }
    default:
      break;
  }
  if (op.step == 4 || timedOut) {
    if (record != nullptr && !op.screenshot.empty()) {
      record->grab().save(QString::fromStdString(op.screenshot));
    }
    timer->stop();
    op.done = true;
    // Escape on the main window ends the program, as a click on its close
    // button does.
    if (main != nullptr) {
      main->activateWindow();
      QTest::keyClick(main->windowHandle(), Qt::Key_Escape);
    }
  }
}

void StartOperator() {
  if (current == nullptr) return;
  auto* timer = new QTimer(qApp);
  QObject::connect(timer, &QTimer::timeout, [timer] { Tick(timer); });
  timer->start(50);
}
Q_COREAPP_STARTUP_FUNCTION(StartOperator)

struct Journey {
  const char* name;
  const char* scenario;
  bool lineServer;  // --record-db names a PostgreSQL server
};

class RecordWindowEndToEnd : public ::testing::TestWithParam<Journey> {};

TEST_P(RecordWindowEndToEnd, VerdictOnScreenAndRowInTheDatabase) {
  const Journey& journey = GetParam();
  QTemporaryDir data;
  ASSERT_TRUE(data.isValid());
  setenv("XDG_DATA_HOME", data.path().toUtf8().constData(), 1);
  setenv("XDG_CONFIG_HOME", data.path().toUtf8().constData(), 1);
  records::testing::PostgresServer server;
  const bool pass = std::string(journey.scenario) == "line-pass";
  Operator op;
  op.expectedVerdict = pass ? "PASS" : "FAIL";
  op.database = data.filePath("tesvane/records.sqlite").toStdString();
  if (journey.lineServer) {
    std::string error;
    ASSERT_TRUE(server.start(error)) << error;
    op.database = server.url();
  }
  if (const char* shot = std::getenv("TESVANE_RECORD_SCREENSHOT");
      shot != nullptr && pass && !journey.lineServer) {
    op.screenshot = shot;
  }
  current = &op;

  std::string scenario = std::string("--simulate=") + journey.scenario;
  std::string recordDb = op.database;
  char program[] = "tesvane";
  char recordOption[] = "--record-db";
  std::vector<char*> argv = {program, scenario.data(), recordOption, recordDb.data(), nullptr};
  EXPECT_EQ(TesvaneMain(4, argv.data()), 0);
  current = nullptr;

  ASSERT_TRUE(op.done);
  EXPECT_EQ(op.seenSerial, "SN-0042");
  EXPECT_EQ(op.seenVerdict, op.expectedVerdict);
  ASSERT_EQ(op.rows.size(), 1u);
  const records::TestRecord& row = op.rows.front();
  EXPECT_EQ(row.serial, "SN-0042");
  EXPECT_EQ(std::string(records::VerdictText(row.verdict)), op.expectedVerdict);
  EXPECT_EQ(row.family, "PS4");
  EXPECT_EQ(row.vendorId, 0x0F0D);
  EXPECT_EQ(row.status(records::CheckItem::Buttons),
            pass ? records::ItemStatus::Met : records::ItemStatus::Missed);
  EXPECT_EQ(row.status(records::CheckItem::TouchEdges), records::ItemStatus::Met);
}

INSTANTIATE_TEST_SUITE_P(Journeys, RecordWindowEndToEnd,
                         ::testing::Values(Journey{"StationPass", "line-pass", false},
                                           Journey{"StationFail", "line-fail", false},
                                           Journey{"LineServerPass", "line-pass", true}),
                         [](const ::testing::TestParamInfo<Journey>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace tester
