#pragma once

// What an operator sees and does, for journeys. Every function here runs on
// the program's window thread (inside Program::onGui or Program::post).
//
// Input goes the way the window system's own input goes: mouse and key
// events enter through the platform's event queue at a window, so modality,
// focus and popups apply to them as they do to a person's clicks; a close
// request is the window manager's own message to the window (the X11
// WM_DELETE_WINDOW protocol), not a call of the widget's close().

#include <QColor>
#include <QPoint>
#include <QString>
#include <Qt>

class QComboBox;
class QWidget;

namespace e2e {

// The visible top-level window with this title, or nullptr.
QWidget* VisibleWindow(const QString& title);

// The visible top-level window that holds a control `id`, or nullptr (for
// windows whose title changes).
QWidget* VisibleWindowWithControl(int id);

// The control `id` (its object name) of `window`, or nullptr.
QWidget* Control(QWidget* window, int id);
// Control `id` of the visible window titled `title`, or nullptr.
QWidget* Control(const QString& title, int id);

// The text a control shows (label, edit, button, group box, list), empty for
// nullptr.
QString TextOf(QWidget* control);

// True when the control and every window above it are shown.
bool IsShown(QWidget* control);

// The colour that fills most of the control's face, read from its grabbed
// pixels (a margin for the frame is left out).
QColor FaceColour(QWidget* control);

// The text of the visible message box titled `title` ("" for any title);
// `found` tells whether there is one.
QString MessageBoxText(const QString& title, bool* found);

// Mouse input at the centre of `control`.
void Click(QWidget* control, Qt::MouseButton button = Qt::LeftButton);
void DoubleClick(QWidget* control, Qt::MouseButton button = Qt::LeftButton);
// A left click at `local`, in the control's own coordinates.
void ClickAt(QWidget* control, QPoint local);

// A key pressed and released in `window` (it goes to the focus widget).
void KeyClick(QWidget* window, Qt::Key key);

// Clicks entry `index` of the open list of `list`. False when the list is
// not open.
bool ClickListEntry(QComboBox* list, int index);

// The window manager's close request to the top-level window `window`.
// False when the platform has no window system to send it through.
bool RequestClose(QWidget* window);

// Presses the default button of the visible message box titled `title`
// with a mouse click; false when there is none.
bool AnswerMessageBox(const QString& title);

}  // namespace e2e
