#pragma once

// A read-only edit of the touchpad window that shows a contact's id or
// position, in red while that contact touches. The colour is chosen each time
// the edit paints, from a flag another thread may write.

#include <QLineEdit>

#include <atomic>
#include <cstdint>

namespace tester {

class ContactEdit : public QLineEdit {
  Q_OBJECT

 public:
  ContactEdit(const std::atomic<std::uint8_t>& down, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const std::atomic<std::uint8_t>& down_;
  QColor normalText_;
};

}  // namespace tester
