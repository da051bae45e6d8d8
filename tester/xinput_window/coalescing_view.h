#pragma once

// Hands the workers' window updates to the window thread without anyone
// waiting: each call is stored as the latest value of its control and
// property, and the window thread applies the pending batch in the order of
// the last changes. A fast poller therefore never floods the window's queue,
// and a slow window never holds the poller up.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "tester/xinput_window/xinput_window_view.h"

namespace xinput {

class CoalescingView final : public XInputWindowView {
 public:
  // `wake` is called (on the calling thread, without the lock) when the first
  // change arrives after the last ApplyPending; it should make the window
  // thread call ApplyPending soon, e.g. by posting a queued call.
  // `direct` receives messageBox and quitApplication at once: they are only
  // made on the window thread.
  CoalescingView(XInputWindowView& direct, std::function<void()> wake);

  // Window thread: carries out every pending change on `target`.
  void ApplyPending(XInputWindowView& target);

  void setText(int controlId, const std::string& text) override;
  void setVisible(int controlId, bool visible) override;
  void setEnabled(int controlId, bool enabled) override;
  void setGeometry(int controlId, const Rect& rect) override;
  void setPicture(int controlId, PictureId picture) override;
  void setBarValue(int controlId, int value) override;
  void drawStickFrame(const Rect& frame) override;
  void invalidateWindow() override;
  void messageBox(const std::string& text, const std::string& caption) override;
  void quitApplication(int exitCode) override;

 private:
  enum class Property { Text, Visible, Enabled, Geometry, Picture, Bar, Frame, Invalidate };
  using Value = std::variant<std::monostate, std::string, bool, Rect, PictureId, int>;
  struct Change {
    Property property;
    int controlId;
    Value value;
  };

  void store(Property property, int controlId, Value value);

  XInputWindowView& direct_;
  std::function<void()> wake_;
  std::mutex mutex_;
  std::vector<Change> pending_;
};

}  // namespace xinput
