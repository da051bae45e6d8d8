#include "tester/main_window/tesvane_app.h"

#include "tester/main_window/tesvane_dlg.h"

namespace tester {

bool CTesvaneApp::InitInstance() {
  CTesvaneDlg dialog(bus_, slots_, windows_);
  dialog.DoModal();
  return false;
}

}  // namespace tester
