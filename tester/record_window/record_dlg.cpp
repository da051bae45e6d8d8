/*
 * Builds the "Test record" window: a verdict lamp beside the pad, serial and day texts, then one
 * lamp, label and detail row per checklist item, then a storage line. Each control gets its
 * numeric id as its object name. A QtDisplay is then made over the finished window, and a
 * RecordWindowBehaviour gets the profile, that display, the submit callback and a wall-clock
 * millisecond source. Enter in the serial field passes its text to the behaviour.
 */
#include "tester/record_window/record_dlg.h"

#include <QDateTime>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "tester/record_window/record_controls.h"
#include "tester/widgets/my_button.h"

namespace tester {

namespace {

template <typename Widget>
Widget* named(Widget* widget, int controlId) {
  // The id becomes the name in decimal, so 1602 is "1602"; findChild lookups use that form.
  widget->setObjectName(QString::number(controlId));
  return widget;
}

QLabel* label(int controlId) {
  return named(new QLabel, controlId);
}

}  // namespace

CRecordDlg::CRecordDlg(records::StationProfile profile,
                       std::function<void(records::TestRecord)> submit, std::uint32_t frameMs,
                       QWidget* parent)
    : QDialog(parent) {
  setWindowTitle("Test record");
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);

  auto* layout = new QVBoxLayout(this);
  auto* top = new QGridLayout;
  auto* verdict = named(new CMyButton(record_ids::kVerdictLamp, ""), record_ids::kVerdictLamp);
  verdict->setMinimumSize(260, 90);
  verdict->setFocusPolicy(Qt::NoFocus);
  QFont big = verdict->font();
  big.setPointSize(30);
  big.setBold(true);
  verdict->setFont(big);
  // The verdict lamp spans rows 0 to 3 of column 0, beside the four text rows.
  top->addWidget(verdict, 0, 0, 4, 1);
  top->addWidget(label(record_ids::kPadText), 0, 1);
  auto* serial = named(new QLineEdit, record_ids::kSerialEdit);
  serial->setPlaceholderText("Scan the serial, then Enter");
  top->addWidget(serial, 1, 1);
  top->addWidget(label(record_ids::kSerialText), 2, 1);
  top->addWidget(label(record_ids::kTodayText), 3, 1);
  top->setColumnStretch(1, 1);
  layout->addLayout(top);

  auto* items = new QGridLayout;
  int row = 0;
  // Rows follow kAllCheckItems order; item index 2, for example, gets lamp 1612, label 1632 and
  // detail 1652.
  for (records::CheckItem item : records::kAllCheckItems) {
    auto* lamp = named(new CMyButton(record_ids::ItemLamp(item), ""), record_ids::ItemLamp(item));
    lamp->setFixedSize(16, 16);
    lamp->setFocusPolicy(Qt::NoFocus);
    items->addWidget(lamp, row, 0);
    items->addWidget(label(record_ids::ItemLabel(item)), row, 1);
    items->addWidget(label(record_ids::ItemDetail(item)), row, 2);
    ++row;
  }
  items->setColumnStretch(2, 1);
  layout->addLayout(items);
  auto* storage = label(record_ids::kStorageText);
  storage->setWordWrap(true);
  layout->addWidget(storage);
  resize(560, 520);

  display_ = std::make_unique<QtDisplay>(*this, frameMs);
  // The behaviour is given *display_; declared after display_, behaviour_ is destroyed before it.
  behaviour_ =
      std::make_unique<RecordWindowBehaviour>(std::move(profile), *display_, std::move(submit),
                                              [] { return QDateTime::currentMSecsSinceEpoch(); });
  // A keyboard-wedge scanner types the serial and presses Enter.
  connect(serial, &QLineEdit::returnPressed, this,
          [this, serial] { behaviour_->attachSerial(serial->text().toStdString()); });
}

CRecordDlg::~CRecordDlg() = default;

void CRecordDlg::showInFront() {
  show();
  raise();
  activateWindow();
  // Focus goes to the serial field, so a scanner's keystrokes land there at once.
  if (QWidget* serial = findChild<QWidget*>(QString::number(record_ids::kSerialEdit))) {
    serial->setFocus();
  }
}

}  // namespace tester
