/*
 * Checks how FindController chooses a device on a simulated bus. For each case it checks which
 * device is picked, what family, capability flags and match kind are recorded on the
 * ControllerLink, how many feature requests are sent, and which handles stay open. FeatureModel is
 * a device whose feature answers come from a map keyed by report id and whose report descriptor is
 * fixed, and answering wraps one in the shared pointer that sim::Bus::addDevice takes. CountingBus
 * forwards every call to another hid::Bus and counts enumerate calls, so a test can prove a search
 * walks the bus once. featureRequests counts GetFeature calls in the bus's transfer log, and the
 * tests that use it switch recording on first.
 */
#include "tester/link/discovery.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "sim/report_descriptor.h"
#include "sim/sim_bus.h"

namespace tester {
namespace {

// Descriptors that declare a game controller with joystick or game pad usage and no extra items.
// The PS3-signature test expects devices with these two descriptors to be probed.
const sim::Bytes kJoystick = sim::GameControllerDescriptor(sim::kUsageJoystick, {});
const sim::Bytes kGamePad = sim::GameControllerDescriptor(sim::kUsageGamePad, {});
// A keyboard, and a security key on its own usage page.
const sim::Bytes kKeyboard = sim::BuildReportDescriptor(0x0001, 0x06, {});
const sim::Bytes kSecurityKey = sim::BuildReportDescriptor(0xF1D0, 0x01, {});

// A device that answers the feature reports it is given (bytes from 1 on) and
// declares the report descriptor it is given.
class FeatureModel final : public sim::DeviceModel {
 public:
  // Both arguments default to empty: a model with no answers refuses every feature request, and
  // the PS3-signature test uses an empty descriptor as the case where the descriptor cannot be
  // read.
  explicit FeatureModel(std::map<std::uint8_t, sim::Bytes> answers = {}, sim::Bytes descriptor = {})
      : answers_(std::move(answers)), descriptor_(std::move(descriptor)) {}
  sim::Bytes reportDescriptor() override { return descriptor_; }
  // buffer[0] holds the requested report id, and the answer is copied from buffer[1] on, cut to
  // length - 1 bytes so it ends inside the buffer. An id not in the map returns false, which
  // discovery sees as a failed request.
  bool getFeatureReport(std::uint8_t* buffer, std::size_t length) override {
    auto it = answers_.find(buffer[0]);
    if (it == answers_.end()) return false;
    std::copy_n(it->second.begin(), std::min(it->second.size(), length - 1), buffer + 1);
    return true;
  }

 private:
  std::map<std::uint8_t, sim::Bytes> answers_;
  sim::Bytes descriptor_;
};

std::shared_ptr<FeatureModel> answering(std::map<std::uint8_t, sim::Bytes> answers,
                                        sim::Bytes descriptor = {}) {
  return std::make_shared<FeatureModel>(std::move(answers), std::move(descriptor));
}

// Counts the walks of the bus it passes on.
class CountingBus final : public hid::Bus {
 public:
  explicit CountingBus(hid::Bus& inner) : inner_(inner) {}
  // Each walk is counted before it is forwarded, while open and the subscription calls pass
  // straight through, so only enumeration shows in walks.
  std::vector<std::string> enumerate() override {
    ++walks;
    return inner_.enumerate();
  }
  std::unique_ptr<hid::Device> open(const std::string& path) override { return inner_.open(path); }
  int subscribe(hid::ChangeListener listener) override { return inner_.subscribe(listener); }
  void unsubscribe(int token) override { inner_.unsubscribe(token); }
  // Public so a test can set it back to 0 between two searches on the same bus.
  int walks = 0;

 private:
  hid::Bus& inner_;
};

// Only GetFeature transfers count, so opens and reads in the log do not change the number; this is
// the number of probes discovery sent.
int featureRequests(sim::Bus& bus) {
  int count = 0;
  for (const sim::Transfer& transfer : bus.transfers()) {
    if (transfer.call == sim::Call::GetFeature) ++count;
  }
  return count;
}

TEST(DiscoveryTest, CatalogueCases) {
  // capabilitiesBefore seeds link.capabilities before the search, to show whether a failed probe
  // keeps the old flags; featureRequests is the expected probe count.
  struct Case {
    const char* name;
    std::uint16_t vendorId;
    std::uint16_t productId;
    std::map<std::uint8_t, sim::Bytes> answers;
    std::uint8_t capabilitiesBefore;
    PadFamily family;
    std::uint8_t capabilities;
    bool direct;
    int featureRequests;
  };
  // The direct cases expect 0x4D with no request at all, even where report 3 would answer, so the
  // direct path never asks. A probe answer's fourth byte becomes the capabilities (0x09, 0x0C),
  // and the third byte of the two PS3-style answers differs (0x77, 0x00) while both are accepted.
  const Case cases[] = {
      {"direct pad, no probe",
       0x054C,
       0x05C4,
       {{0x03, {0x21, 0x27, 0x04, 0x01}}},
       0,
       PadFamily::Ps4Style,
       0x4D,
       true,
       0},
      {"in both tables takes the direct path",
       0x0079,
       0x1831,
       {},
       0,
       PadFamily::Ps4Style,
       0x4D,
       true,
       0},
      {"probe answered",
       0x0F0D,
       0x005A,
       {{0x03, {0x21, 0x27, 0x04, 0x09}}},
       0,
       PadFamily::Ps4Style,
       0x09,
       false,
       1},
      {"probe fails: previous capabilities kept",
       0x0F0D,
       0x005A,
       {},
       0x48,
       PadFamily::Ps4Style,
       0x48,
       false,
       1},
      {"probe fails after start: capabilities 0",
       0x2C22,
       0x2300,
       {},
       0,
       PadFamily::Ps4Style,
       0,
       false,
       1},
      {"wrong probe answer falls to the PS3 probe",
       0x0F0D,
       0x005A,
       {{0x03, {0x21, 0x27, 0x05, 0x4D}}, {0x00, {0x21, 0x26, 0x77, 0x0C}}},
       0,
       PadFamily::Ps3Style,
       0x0C,
       false,
       2},
      {"unlisted device with the PS3 signature",
       0x1234,
       0x5678,
       {{0x00, {0x21, 0x26, 0x00, 0x0C}}},
       0,
       PadFamily::Ps3Style,
       0x0C,
       false,
       1},
  };
  // Each case gets its own bus and link, so recorded transfers and open handles from one case
  // never reach the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::Bus bus;
    bus.setRecording(true);
    // Every pad of the catalogue cases declares itself a joystick.
    bus.addDevice(answering(c.answers, kJoystick), c.vendorId, c.productId);
    ControllerLink link(bus);
    link.capabilities = static_cast<CapabilityFlags>(c.capabilitiesBefore);
    // Seeded with a failure so the check below proves that a successful search sets kNoReadYet.
    link.readStatus = kReadFailed;
    ASSERT_TRUE(FindController(link));
    EXPECT_NE(link.device, nullptr);
    EXPECT_EQ(link.family.load(), c.family);
    EXPECT_EQ(static_cast<int>(link.capabilities.load()), c.capabilities);
    EXPECT_EQ(link.directMatch, c.direct);
    // A direct match starts with the authentication stage already at kAuthEnded, while a probed
    // pad starts at stage 0.
    EXPECT_EQ(link.authStage, c.direct ? kAuthEnded : 0);
    EXPECT_EQ(link.vendorId, c.vendorId);
    EXPECT_EQ(link.productId, c.productId);
    EXPECT_EQ(link.readStatus, kNoReadYet);
    EXPECT_EQ(featureRequests(bus), c.featureRequests);
  }
}

// The walk goes in index order: the refused keyboard, the mouse with no answers and the pad with a
// three-byte answer are passed over, and the first valid pad wins even though a direct-match pad
// sits after it.
TEST(DiscoveryTest, WalkSkipsUnopenableAndRejectedDevicesAndClosesThem) {
  sim::Bus bus;
  const int keyboard = bus.addDevice(answering({}), 0x046D, 0xC31C);
  const int mouse = bus.addDevice(answering({}), 0x046D, 0xC077);
  const int wrongProbe = bus.addDevice(answering({{0x03, {0x21, 0x27, 0x05}}}), 0x0F0D, 0x005B);
  const int first = bus.addDevice(answering({{0x03, {0x21, 0x27, 0x04, 0x4D}}}), 0x0F0D, 0x005A);
  const int second = bus.addDevice(answering({}), 0x054C, 0x05C4);
  bus.setOpenRefused(keyboard, true);
  ControllerLink link(bus);
  ASSERT_TRUE(FindController(link));
  EXPECT_EQ(link.productId, 0x005Au);  // the lower index wins
  EXPECT_FALSE(link.directMatch);
  // Each rejected device has been closed again, and only the chosen pad keeps one handle.
  EXPECT_EQ(bus.openHandleCount(mouse), 0);
  EXPECT_EQ(bus.openHandleCount(wrongProbe), 0);
  EXPECT_EQ(bus.openHandleCount(first), 1);
  EXPECT_EQ(bus.openHandleCount(second), 0);
}

// A failed search leaves device null and closes what it opened, and an empty bus also returns
// false.
TEST(DiscoveryTest, NothingUsableLeavesNoDeviceOpen) {
  sim::Bus bus;
  const int keyboard = bus.addDevice(answering({}), 0x046D, 0xC31C);
  ControllerLink link(bus);
  EXPECT_FALSE(FindController(link));
  EXPECT_EQ(link.device, nullptr);
  EXPECT_EQ(bus.openHandleCount(keyboard), 0);

  sim::Bus empty;
  ControllerLink emptyLink(empty);
  EXPECT_FALSE(FindController(emptyLink));
  EXPECT_EQ(emptyLink.device, nullptr);
}

TEST(DiscoveryTest, OnlyGameControllersOutsideTheCatalogueAreAskedForThePs3Signature) {
  const sim::Bytes ps3Signature{0x21, 0x26, 0x00, 0x0C};
  const struct {
    const char* name;
    sim::Bytes descriptor;
    bool asked;
  } cases[] = {
      {"joystick", kJoystick, true},
      {"game pad", kGamePad, true},
      {"keyboard", kKeyboard, false},
      {"security key", kSecurityKey, false},
      {"descriptor cannot be read", {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim::Bus bus;
    bus.setRecording(true);
    // Vendor and product are outside the catalogue, so only the PS3-signature probe can accept the
    // device, and only if its descriptor is asked at all.
    const int other =
        bus.addDevice(answering({{0x00, ps3Signature}}, c.descriptor), 0x1234, 0x5678);
    ControllerLink link(bus);
    EXPECT_EQ(FindController(link), c.asked);
    EXPECT_EQ(featureRequests(bus), c.asked ? 1 : 0);
    EXPECT_EQ(bus.openHandleCount(other), c.asked ? 1 : 0);
  }

  // A listed pad that fails its probe answer still gets the PS3-style probe,
  // whatever its descriptor says.
  sim::Bus bus;
  bus.addDevice(answering({{0x03, {0x21, 0x27, 0x05}}, {0x00, ps3Signature}}, kKeyboard), 0x0F0D,
                0x005A);
  ControllerLink link(bus);
  ASSERT_TRUE(FindController(link));
  EXPECT_EQ(link.family.load(), PadFamily::Ps3Style);
}

// Twenty devices that nothing accepts still cost one enumerate call for the whole search.
TEST(DiscoveryTest, OnePassWalksTheBusOnce) {
  sim::Bus devices;
  for (int i = 0; i < 20; ++i) {
    devices.addDevice(answering({}, kKeyboard), 0x046D, static_cast<std::uint16_t>(0xC000 + i));
  }
  CountingBus bus(devices);
  ControllerLink link(bus);
  EXPECT_FALSE(FindController(link));
  EXPECT_EQ(bus.walks, 1);

  // The pad at the end is still found, in the same single walk.
  devices.addDevice(answering({}), 0x054C, 0x05C4);
  // Reset so the second search is counted on its own; the device added last is found in that one
  // walk.
  bus.walks = 0;
  ASSERT_TRUE(FindController(link));
  EXPECT_EQ(link.productId, 0x05C4u);
  EXPECT_EQ(bus.walks, 1);
}

TEST(DiscoveryTest, DirectMatchSurvivesUntilTheResetClearsIt) {
  // Discovery sets directMatch only on the direct path and never clears it.
  sim::Bus bus;
  bus.addDevice(answering({{0x03, {0x21, 0x27, 0x04, 0x09}}}), 0x0F0D, 0x005A);
  ControllerLink link(bus);
  // The pad here is probed, not direct, so a true value seeded beforehand must survive the search.
  link.directMatch = true;
  ASSERT_TRUE(FindController(link));
  EXPECT_TRUE(link.directMatch);
}

}  // namespace
}  // namespace tester
