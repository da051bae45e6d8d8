#include "tester/main_window/tesvane_app.h"

#include <QGroupBox>

#include "tester/main_window/tesvane_dlg.h"
#include "tester/widgets/screen_rate_painting.h"
#include "tester/widgets/static_paint_cache.h"

namespace tester {

bool CTesvaneApp::InitInstance() {
  // The windows change with every report; the screen shows them per frame.
  ScreenRatePainting painting;
  CTesvaneDlg dialog(bus_, slots_, windows_);
  StaticPaintCache groupBoxes;
  for (QGroupBox* box : dialog.findChildren<QGroupBox*>()) groupBoxes.watch(*box);
  dialog.DoModal();
  return false;
}

}  // namespace tester
