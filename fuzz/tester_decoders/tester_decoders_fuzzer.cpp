// Feeds arbitrary bytes to the Ps4Style and Ps3Style decoders and to the live
// display that shows their result. Byte 0 picks the family (bit 0 set:
// Ps4Style), byte 1 is the capability byte, the rest is the report as read,
// short or long.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/hid.h"
#include "tester/link/controller_link.h"
#include "tester/link/display.h"
#include "tester/link/live_display.h"
#include "tester/link/report_decoding.h"

namespace {

class NoBus final : public hid::Bus {
 public:
  std::vector<std::string> enumerate() override { return {}; }
  std::unique_ptr<hid::Device> open(const std::string&) override { return nullptr; }
  int subscribe(hid::ChangeListener) override { return 0; }
  void unsubscribe(int) override {}
};

// Remembers lamp points, as a lamp does; everything else is dropped.
class NullDisplay final : public tester::Display {
 public:
  void setText(tester::Window, int, std::string_view) override {}
  void setLamp(tester::Window, int, std::uint8_t, std::uint8_t, std::uint8_t,
               std::uint8_t) override {}
  void setLampPoints(int controlId, tester::LampPoints points) override {
    if (controlId == 1026) touchArea_ = points;
  }
  tester::LampPoints lampPoints(int controlId) override {
    return controlId == 1026 ? touchArea_ : tester::LampPoints{};
  }
  void clearCornerSeen(int) override {}
  void setSliderRange(int, int, int) override {}
  void setSliderPosition(int, int) override {}
  int sliderPosition(int) override { return 0; }
  void setEnabled(int, bool) override {}
  void setProgress(int, int) override {}
  void setVisible(int, bool) override {}
  void placeBelow(int, int, int, int, int, int) override {}
  bool touchWindowExists() override { return true; }
  bool touchActive() override { return true; }
  void setTouchActive(bool) override {}
  void setContactsDown(bool, bool) override {}
  void hideTouchWindow() override {}
  void clearCanvas() override {}
  void addTouchSamples(const tester::TouchSamples&) override {}

 private:
  tester::LampPoints touchArea_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static NoBus bus;
  tester::ControllerLink link(bus);
  NullDisplay display;
  const bool ps4 = size > 0 && (data[0] & 0x01) != 0;
  link.capabilities = static_cast<tester::CapabilityFlags>(size > 1 ? data[1] : 0);
  const std::size_t skip = std::min<std::size_t>(size, 2);
  const std::size_t length = std::min(size - skip, link.inReport.size());
  std::copy_n(data + skip, length, link.inReport.begin());

  // The pure decoders first, twice so the previous-position paths run.
  for (int pass = 0; pass < 2; ++pass) {
    if (ps4) {
      if (std::optional<tester::PadState> state = tester::DecodePs4Report(link)) {
        tester::UpdateShownValue(link, state->triggerValue);
        tester::UpdateTouchContacts(link, *state);
      }
    } else {
      tester::PadState state = tester::DecodePs3Report(link);
      tester::UpdateShownValue(link, state.triggerValue);
    }
  }

  // Then the display of the same report on an open (but inert) device.
  link.device = std::make_unique<hid::InvalidDevice>(0);
  link.family = ps4 ? tester::PadFamily::Ps4Style : tester::PadFamily::Ps3Style;
  link.readStatus = tester::kReadDelivered;
  tester::UpdateDisplay(link, display);
  return 0;
}
