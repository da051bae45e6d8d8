// The tester's poll worker on the real Linux bus over a umockdev test bed: a
// pad arrives by uevent while the worker runs, is found, checked and read
// through its emulated hidraw node, and is noticed leaving. Runs under
// umockdev-wrapper.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/hid_linux.h"
#include "platform/tests/umockdev_bed.h"
#include "platform/tests/umockdev_hidraw_node.h"
#include "sim/ps4_pad.h"
#include "tester/link/control_ids.h"
#include "tester/link/controller_link.h"
#include "tester/link/live_display.h"
#include "tester/link/poll_worker.h"
#include "tester/link/testing/recording_display.h"

namespace {

using platform_test::runUntil;
using tester::Window;
using tester::testing::LampState;
namespace ids = tester::ids;

constexpr LampState kPressed{255, 0, 0, 1};
constexpr LampState kTested{0, 255, 0, 0};
constexpr LampState kUntested{0, 0, 0, 0};

// Stops the worker however the test ends, so no thread outlives its link.
struct WorkerRun {
  WorkerRun(tester::ControllerLink& link, tester::Display& display) : link_(link) {
    tester::ResetDisplay(link, display);
    tester::StartPollWorker(link, display);
  }
  ~WorkerRun() { tester::StopPollWorker(link_); }
  tester::ControllerLink& link_;
};

class UmockdevWorker : public platform_test::UmockdevTest {
 protected:
  std::string text(int id) { return display.text(Window::Main, id).value_or(""); }

  tester::testing::RecordingDisplay display;
};

TEST_F(UmockdevWorker, PadArrivingByUeventIsFoundCheckedReadAndNoticedLeaving) {
  int argc = 1;
  char name[] = "umockdev_worker_test";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  hid::LinuxBus bus;
  std::mutex changesMutex;
  std::vector<std::string> changes;
  bus.subscribe([&](hid::Change change, const std::string& path) {
    std::lock_guard lock(changesMutex);
    changes.push_back((change == hid::Change::Arrival ? "+" : "-") + path);
  });
  auto lastChange = [&] {
    std::lock_guard lock(changesMutex);
    return changes.empty() ? std::string() : changes.back();
  };

  // A probed PS4-style pad: found by its feature report 3, then the TPV query
  // (output report by control request, answer by input report request) and
  // the authentication check (feature reports), then read and driven.
  auto model = std::make_shared<sim::Ps4Pad>();
  tester::ControllerLink link(bus);
  platform_test::UmockdevHidrawNode node(bed, "/dev/hidraw5", model, sim::kPs4ProbedVendorId,
                                         sim::kPs4ProbedProductId);
  WorkerRun run(link, display);
  const std::string path = "/dev/hidraw5#vid_0f0d&pid_005a";

  // The worker is searching when the pad arrives.
  const platform_test::PadSysfs pad = platform_test::addPadSysfs(bed, 5, "0F0D", "005A");
  std::string error;
  ASSERT_TRUE(node.attach(error)) << error;
  umockdev_testbed_uevent(bed, pad.hidraw.c_str(), "add");
  ASSERT_TRUE(runUntil([&] { return lastChange() == "+" + path; })) << lastChange();
  ASSERT_TRUE(runUntil([&] { return text(ids::kStatusText) == "The device is connected"; }))
      << text(ids::kStatusText);

  // Cross pressed with L2 pulled, then both released: each report read from
  // the node moves the lamp, and the trigger drives motor and light through
  // output reports written to the node.
  sim::Ps4PadInput input;
  input.faceButtons = 0x20;
  input.l2 = 200;
  model->emit(input);
  ASSERT_TRUE(runUntil([&] { return text(ids::kAuthLamp) == "OK"; })) << text(ids::kAuthLamp);
  ASSERT_TRUE(runUntil([&] { return display.lamp(Window::Main, ids::kLampCross) == kPressed; }));
  input = sim::Ps4PadInput{};
  model->emit(input);
  ASSERT_TRUE(runUntil([&] { return display.lamp(Window::Main, ids::kLampCross) == kTested; }));
  EXPECT_EQ(text(ids::kConnectionLamp), "P4");
  EXPECT_EQ(text(ids::kVendorIdText), "0f0d");
  EXPECT_EQ(text(ids::kProductIdText), "005a");
  EXPECT_EQ(text(ids::kTpvText), "[3C]");
  EXPECT_EQ(model->authPages().size(), 5u);
  // 05 03, motors right and left, red green blue, zeros up to 32 bytes.
  sim::Bytes stopped(32, 0x00);
  stopped[0] = 0x05;
  stopped[1] = 0x03;
  sim::Bytes driven = stopped;
  driven[5] = 200;  // left motor
  driven[6] = 200;  // red, from the left trigger alone
  EXPECT_EQ(model->outputReports(), (std::vector<sim::Bytes>{driven, stopped}));
  EXPECT_EQ(node.pendingReports(), 0u);

  // The pad leaves while the worker waits for its next report.
  node.unplug();
  umockdev_testbed_uevent(bed, pad.hidraw.c_str(), "remove");
  umockdev_testbed_remove_device(bed, pad.hidraw.c_str());
  ASSERT_TRUE(runUntil([&] { return lastChange() == "-" + path; })) << lastChange();
  ASSERT_TRUE(runUntil([&] { return text(ids::kStatusText) == "The device is disconnected"; }))
      << text(ids::kStatusText);
  EXPECT_EQ(display.lamp(Window::Main, ids::kLampCross), kUntested);
  EXPECT_EQ(link.family.load(), tester::PadFamily::None);
}

}  // namespace
