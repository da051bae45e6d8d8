/*
 * Builds the about dialog from its resource spec, then sets the window icon, fills the icon label
 * and wires the OK button to accept.
 */
#include "tester/main_window/about_dlg.h"

#include <QLabel>
#include <QPushButton>

#include "platform/dialog/dialog_template.h"
#include "tester/resources/about_dialog.h"
#include "tester/resources/app_icon.h"

namespace tester {

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  const dialog::DialogSpec spec = resources::AboutDialog();
  dialog::buildDialog(*this, spec);
  setWindowIcon(resources::AppIcon());
  if (auto* icon = findChild<QLabel*>(QStringLiteral("static_0"))) {
    // The pixmap is square at the label's smaller side, so the icon is not stretched. This step is
    // skipped if the label is absent.
    const int side = std::min(icon->width(), icon->height());
    icon->setPixmap(resources::AppIcon().pixmap(side, side));
  }
  if (auto* ok = dialog::control<QPushButton>(*this, resources::kAboutOkButton)) {
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  }
}

}  // namespace tester
