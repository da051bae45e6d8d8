// Plays arbitrary controller answers to the calibration block. Byte 0 picks
// the model (bit 0 set: 0x0137), byte 1 the step (bits 0-1: state query,
// version query, calibration run); the rest is cut into answers, each
// prefixed by one length byte. Whatever the controller says, every query and
// run must end, on the virtual clock, without reading outside a buffer.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/build_settings.h"
#include "platform/timing.h"
#include "sim/device_model.h"
#include "sim/sim_bus.h"
#include "tester/xinput_window/calibration_queries.h"
#include "tester/xinput_window/calibration_run.h"

namespace {

// Hands out the next answer for every fetch or read; fails once they run out.
class ScriptedController final : public sim::DeviceModel {
 public:
  ScriptedController(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool setOutputReport(const std::uint8_t*, std::size_t) override { return true; }
  bool getInputReport(std::uint8_t* buffer, std::size_t length) override {
    sim::Bytes answer;
    if (!next(answer)) return false;
    for (std::size_t i = 0; i < length; ++i) buffer[i] = i < answer.size() ? answer[i] : 0;
    return true;
  }
  std::optional<sim::Bytes> nextInputReport() override {
    sim::Bytes answer;
    if (!next(answer)) return std::nullopt;
    return answer;
  }

 private:
  bool next(sim::Bytes& answer) {
    if (offset_ >= size_) return false;
    std::size_t length = data_[offset_++];
    if (length > size_ - offset_) length = size_ - offset_;
    answer.assign(data_ + offset_, data_ + offset_ + length);
    offset_ += length;
    return true;
  }

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t offset_ = 0;
};

class NullView final : public xinput::XInputWindowView {
 public:
  void setText(int, const std::string& text) override { last_ = text; }
  void setVisible(int, bool) override {}
  void setEnabled(int, bool) override {}
  void setGeometry(int, const xinput::Rect&) override {}
  void setPicture(int, xinput::PictureId) override {}
  void setBarValue(int, int) override {}
  void drawStickFrame(const xinput::Rect&) override {}
  void invalidateWindow() override {}
  void messageBox(const std::string&, const std::string&) override {}
  void quitApplication(int) override {}

 private:
  std::string last_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  timing::VirtualClock clock;
  timing::ScopedClock scoped(clock);
  sim::Bus bus(clock);
  const bool model0137 = (data[0] & 1) != 0;
  bus.addDevice(std::make_shared<ScriptedController>(data + 2, size - 2), settings::MakerVendorId,
                model0137 ? xinput::kModel0137ProductId : xinput::kModel0135ProductId);
  xinput::CalibrationLink link;
  if (!link.FindCalibrationDevice(bus, xinput::DefaultModelList())) return 0;
  NullView view;
  xinput::StopSignal stop;
  switch (data[1] & 3) {
    case 0:
      if (model0137) {
        xinput::QueryStateAndVersion(link, view);
      } else {
        xinput::QueryCalibrationState(link, view);
      }
      break;
    case 1:
      xinput::QueryFirmwareVersion(link, view);
      break;
    default:
      xinput::CalibrationRun(link, view, stop);
      break;
  }
  return 0;
}
