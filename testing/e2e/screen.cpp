/*
 * Helpers that a journey posts to the window thread. They find windows and controls, read what
 * those show, and act as an operator would. A control is found by its object name, which is its id
 * as decimal text. Mouse and key input goes through QTest to the top-level window's QWindow, at
 * points mapped into that window. Close requests go out as X client messages, the way a window
 * manager sends them.
 */
#include "testing/e2e/screen.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace e2e {

namespace {

// QTest events go to the top-level window, so control-local points are translated into its
// coordinates.
QPoint InWindow(QWidget* control, QPoint local) {
  return control->mapTo(control->window(), local);
}

// Interns `name` on the X server and returns XCB_ATOM_NONE when no reply comes. The reply is
// allocated by xcb and freed here.
xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  xcb_intern_atom_cookie_t cookie =
      xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
  if (reply == nullptr) return XCB_ATOM_NONE;
  const xcb_atom_t atom = reply->atom;
  std::free(reply);
  return atom;
}

}  // namespace

// Returns the first visible top-level widget whose title matches exactly; nullptr if none.
QWidget* VisibleWindow(const QString& title) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->isVisible() && widget->windowTitle() == title) return widget;
  }
  return nullptr;
}

QWidget* VisibleWindowWithControl(int id) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    // Only the first visible window holding such a control is returned.
    if (widget->isVisible() && widget->findChild<QWidget*>(QString::number(id)) != nullptr)
      return widget;
  }
  return nullptr;
}

// Searches all descendants for the object name equal to the id's decimal text, e.g. "1163".
QWidget* Control(QWidget* window, int id) {
  if (window == nullptr) return nullptr;
  return window->findChild<QWidget*>(QString::number(id));
}

QWidget* Control(const QString& title, int id) {
  return Control(VisibleWindow(title), id);
}

// Checks the widget kinds in this order: label, line edit, button, group box, combo box. Any other
// widget gives an empty string.
QString TextOf(QWidget* control) {
  if (auto* label = qobject_cast<QLabel*>(control)) return label->text();
  if (auto* edit = qobject_cast<QLineEdit*>(control)) return edit->text();
  if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->text();
  if (auto* group = qobject_cast<QGroupBox*>(control)) return group->title();
  if (auto* list = qobject_cast<QComboBox*>(control)) return list->currentText();
  return {};
}

bool IsShown(QWidget* control) {
  // A visible control inside a minimised window counts as not shown.
  return control != nullptr && control->isVisible() && !control->window()->isMinimized();
}

// Returns the most frequent colour in the control's grabbed image, skipping a border margin so
// frames and outlines don't count.
QColor FaceColour(QWidget* control) {
  if (control == nullptr) return {};
  const QImage image = control->grab().toImage();
  // The margin is 4 pixels, less for small images: a 12 x 40 control gets min(4, 3, 10) = 3.
  const int margin = std::min({4, image.width() / 4, image.height() / 4});
  QHash<QRgb, int> counts;
  for (int y = margin; y < image.height() - margin; ++y) {
    // Alpha is forced to opaque so one colour with different alphas is counted once.
    for (int x = margin; x < image.width() - margin; ++x) ++counts[image.pixel(x, y) | 0xFF000000u];
  }
  QRgb best = 0;
  int bestCount = -1;
  for (auto entry = counts.cbegin(); entry != counts.cend(); ++entry) {
    // Strict > keeps the first colour met among equal counts; QHash order decides which. With no
    // pixels, best stays 0, which gives black.
    if (entry.value() > bestCount) {
      best = entry.key();
      bestCount = entry.value();
    }
  }
  return QColor::fromRgb(best);
}

// Returns the text of the first visible message box, any title when `title` is empty. *found tells
// an empty text apart from no box at all.
QString MessageBoxText(const QString& title, bool* found) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(widget);
    if (box == nullptr || !box->isVisible()) continue;
    if (!title.isEmpty() && box->windowTitle() != title) continue;
    if (found != nullptr) *found = true;
    return box->text();
  }
  if (found != nullptr) *found = false;
  return {};
}

void Click(QWidget* control, Qt::MouseButton button) {
  if (control == nullptr) return;
  // Clicks the control's centre, mapped into its window, with no keyboard modifiers.
  QTest::mouseClick(control->window()->windowHandle(), button, {},
                    InWindow(control, control->rect().center()));
}

void DoubleClick(QWidget* control, Qt::MouseButton button) {
  if (control == nullptr) return;
  QTest::mouseDClick(control->window()->windowHandle(), button, {},
                     InWindow(control, control->rect().center()));
}

void ClickAt(QWidget* control, QPoint local) {
  if (control == nullptr) return;
  QTest::mouseClick(control->window()->windowHandle(), Qt::LeftButton, {},
                    InWindow(control, local));
}

void KeyClick(QWidget* window, Qt::Key key) {
  if (window == nullptr) return;
  QTest::keyClick(window->window()->windowHandle(), key);
}

// Works only while the list's popup is open. The entry's centre is clicked through the popup
// viewport's own window.
bool ClickListEntry(QComboBox* list, int index) {
  if (list == nullptr) return false;
  QAbstractItemView* view = list->view();
  if (view == nullptr || !view->isVisible()) return false;
  const QRect entry = view->visualRect(list->model()->index(index, 0));
  QWidget* viewport = view->viewport();
  QTest::mouseClick(viewport->window()->windowHandle(), Qt::LeftButton, {},
                    InWindow(viewport, entry.center()));
  return true;
}

bool RequestClose(QWidget* window) {
  // Works only on the xcb platform; elsewhere it returns false and sends nothing.
  if (window == nullptr || QGuiApplication::platformName() != QLatin1String("xcb")) return false;
  // A connection of our own, as a window manager has: the message reaches the
  // program through its X event queue like any close button's.
  static xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  // The connection is made once per process. If it failed, every later call returns false.
  if (connection == nullptr || xcb_connection_has_error(connection) != 0) return false;
  // Atoms are interned once, on the first call that gets this far.
  static const xcb_atom_t protocols = Atom(connection, "WM_PROTOCOLS");
  static const xcb_atom_t deleteWindow = Atom(connection, "WM_DELETE_WINDOW");
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  // Addressed to the top-level window's X id, even when `window` is a child.
  event.window = static_cast<xcb_window_t>(window->window()->winId());
  event.type = protocols;
  event.data.data32[0] = deleteWindow;
  event.data.data32[1] = XCB_CURRENT_TIME;
  // With an empty event mask the server delivers the message to the client that created the
  // window, i.e. this program.
  xcb_send_event(connection, 0, event.window, XCB_EVENT_MASK_NO_EVENT,
                 reinterpret_cast<const char*>(&event));
  // Flushed at once, since nothing else on this connection would push the request out.
  xcb_flush(connection);
  return true;
}

// Clicks the default button of the first visible matching box, or its first button when it has no
// default. Returns false when there is no box or no button.
bool AnswerMessageBox(const QString& title) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(widget);
    if (box == nullptr || !box->isVisible()) continue;
    if (!title.isEmpty() && box->windowTitle() != title) continue;
    QAbstractButton* button = box->defaultButton();
    if (button == nullptr && !box->buttons().isEmpty()) button = box->buttons().first();
    if (button == nullptr) return false;
    Click(button);
    return true;
  }
  return false;
}

}  // namespace e2e
