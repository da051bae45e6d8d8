/*
 * Tests CWorkThread, which runs posted upgrade jobs in order on its own thread and reports through
 * the window sink. The fixture puts one boot-loader controller on a simulated bus and opens it
 * into the sink's slot for update id 0x306. It points the context at the one-IC config, the sink
 * and an icDone vector holding one zero. Each test waits for a message count before the thread
 * object's destructor joins it.
 */
#include <gtest/gtest.h>

#include "platform/timing.h"
#include "sim/sim_bus.h"
#include "sim/upgrade_controller.h"
#include "upgrader/device_link/WorkThread.h"
#include "upgrader/device_link/tests/test_support.h"

namespace upgrader {
namespace {

using testing::Message;

struct WorkThreadFixture : ::testing::Test {
  timing::VirtualClock clock;
  timing::ScopedClock installed{clock};
  sim::Bus bus{clock};
  std::shared_ptr<sim::UpgradeController> controller;
  testing::RecordingSink sink;
  UpgradeConfig config;
  UpgradeContext context;
  std::vector<std::uint8_t> image = testing::MakeIcImage(testing::ImageSpec{});

  WorkThreadFixture() {
    sim::UpgradeControllerOptions options;
    options.startInBootLoader = true;
    controller = std::make_shared<sim::UpgradeController>(options);
    int id =
        bus.addDevice(controller, controller->initialVendorId(), controller->initialProductId());
    // The sink's map is how a job reaches its device; an update id missing from it gets no device.
    sink.devices[0x306] = std::shared_ptr<hid::Device>(bus.open(bus.pathOf(id)));
    config.icCount = 1;
    config.icUpdateId[0] = 0x306;
    context.config = &config;
    context.icDone.assign(1, 0);
    context.window = &sink;
  }
};

TEST_F(WorkThreadFixture, RunsPostedJobsInOrderOnItsOwnThread) {
  std::thread::id sender;
  sink.onMessage = [&](const Message&) { sender = std::this_thread::get_id(); };
  testing::ImageSpec foreign;
  foreign.updateId = 0x999;
  const std::vector<std::uint8_t> dropped = testing::MakeIcImage(foreign);
  {
    CWorkThread thread(context);
    thread.PostUpgradeJob(0x999, dropped);  // no device holds 0x999: no message
    thread.PostUpgradeJob(0x306, image);
    // The default 112-page image gives 115 messages: 113 progress values starting at 0, then the
    // result, then IcDone.
    sink.waitForMessages(115);
  }
  const std::vector<Message> messages = sink.messages();
  ASSERT_EQ(messages.size(), 115u);
  EXPECT_EQ(messages.front(), (Message{Message::Progress, 0, UpgradeStatus::Succeeded, {}}));
  EXPECT_EQ(messages[113].kind, Message::Result);
  EXPECT_EQ(messages[114].kind, Message::IcDone);
  // sender holds the thread of the last callback, which must differ from the test's thread.
  EXPECT_NE(sender, std::this_thread::get_id());
}

TEST_F(WorkThreadFixture, QuitStopsARunningJobWithoutFurtherMessages) {
  bus.setRecording(true);
  CWorkThread* running = nullptr;
  // The window tears down while it handles the tenth page's progress.
  sink.onMessage = [&](const Message& message) {
    // PostQuit is called on the work thread from inside the sink callback, while the job is still
    // running.
    if (message.kind == Message::Progress && message.value == 10) running->PostQuit();
  };
  {
    CWorkThread thread(context);
    running = &thread;
    thread.PostUpgradeJob(0x306, image);
    thread.PostUpgradeJob(0x306, image);  // dropped by the quit
    // The eleven messages are progress 0 through 10; the quit must prevent any more.
    sink.waitForMessages(11);
  }  // joins the thread: it must end although a job was running

  EXPECT_EQ(sink.messages().size(), 11u);
  // The job stopped at its next step: page 10's sequence at most, nothing of page 11.
  std::size_t frames = 0;
  for (const sim::Transfer& transfer : bus.transfers()) frames += transfer.call == sim::Call::Write;
  // The bound evaluates to 131 write transfers recorded by the bus.
  EXPECT_LE(frames, 1u + 1 + 8 + 11 * 11);
}

}  // namespace
}  // namespace upgrader
