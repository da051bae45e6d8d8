#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <thread>

#include "platform/hid_linux_device.h"
#include "platform/unique_fd.h"

namespace {

// A pipe stands in for a hidraw node: the device reads its end, the test
// writes reports into the other.
class ReadOnRealFd : public ::testing::Test {
 protected:
  void SetUp() override {
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    writer.reset(ends[1]);
    device = hid::HidrawDevice::create(platform::UniqueFd(ends[0]), std::string(), 0);
    ASSERT_NE(device, nullptr);
  }

  void send(std::initializer_list<std::uint8_t> report) {
    const std::vector<std::uint8_t> bytes(report);
    ASSERT_EQ(::write(writer.get(), bytes.data(), bytes.size()),
              static_cast<ssize_t>(bytes.size()));
  }

  platform::UniqueFd writer;
  std::unique_ptr<hid::HidrawDevice> device;
  std::array<std::uint8_t, 65> buffer{};
  std::size_t bytesRead = 99;
};

TEST_F(ReadOnRealFd, TimesOutWithoutAReportThenDeliversTheNextOne) {
  buffer.fill(0xEE);
  EXPECT_EQ(device->readInputReport(buffer.data(), buffer.size(), 20, &bytesRead),
            hid::ReadResult::Timeout);
  EXPECT_EQ(bytesRead, 0u);
  EXPECT_EQ(buffer[0], 0xEE);

  send({0x01, 0x80, 0x7F, 0x20});
  ASSERT_EQ(device->readInputReport(buffer.data(), buffer.size(), 1000, &bytesRead),
            hid::ReadResult::Ok);
  EXPECT_EQ(bytesRead, 4u);
  EXPECT_EQ(buffer[0], 0x01);
  EXPECT_EQ(buffer[3], 0x20);
}

TEST_F(ReadOnRealFd, CancelWakesABlockedReadAndStaysUntilCleared) {
  std::thread canceller([this] {
    // Give the read a moment to block; the result is the same either way.
    ::usleep(20000);
    device->cancelRead();
  });
  EXPECT_EQ(device->readInputReport(buffer.data(), buffer.size(), -1, &bytesRead),
            hid::ReadResult::Cancelled);
  canceller.join();

  // Sticky: a report waiting does not get through until the cancel is cleared.
  send({0x05, 0x01});
  EXPECT_EQ(device->readInputReport(buffer.data(), buffer.size(), -1, &bytesRead),
            hid::ReadResult::Cancelled);
  device->clearCancel();
  ASSERT_EQ(device->readInputReport(buffer.data(), buffer.size(), 1000, &bytesRead),
            hid::ReadResult::Ok);
  EXPECT_EQ(bytesRead, 2u);
  EXPECT_EQ(buffer[0], 0x05);
}

TEST_F(ReadOnRealFd, FailsWhenTheNodeGoesAway) {
  writer.reset();
  EXPECT_EQ(device->readInputReport(buffer.data(), buffer.size(), 1000, &bytesRead),
            hid::ReadResult::Failed);
  EXPECT_EQ(device->lastError(), ENODEV);
}

}  // namespace
