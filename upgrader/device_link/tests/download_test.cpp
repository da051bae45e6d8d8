/*
 * Runs whole firmware download jobs through OnUpgradeJob against a simulated controller in its
 * boot loader, for both boot protocols. ExpectedExchange rebuilds, from an image's header,
 * checksum table and pages, the exact sequence of written frames and reply headers each protocol
 * must produce; RecordedExchanges() reduces the bus record to the same shape for comparison.
 * DownloadFixture wires the config, context and recording sink. Attach() must put a handle in the
 * sink under the job's update id before RunJob(), or the job is dropped. Further tests inject
 * refused or lost commands, short replies and wrong checksums, and check that one failure result
 * with its code ends the job. The multi-IC tests follow the 0xE6 end parameter across successive
 * ICs.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/timing.h"
#include "sim/forwarding_device.h"
#include "sim/sim_bus.h"
#include "sim/upgrade_controller.h"
#include "upgrader/device_link/DeviceManager.h"
#include "upgrader/device_link/WorkThread.h"
#include "upgrader/device_link/tests/test_support.h"
#include "upgrader/resources/embedded_resources.h"

namespace upgrader {
namespace {

using sim::Bytes;
using testing::ImageSpec;
using testing::MakeIcImage;
using testing::Message;

// One transfer as the exchange table shows it: what the upgrader wrote, or
// the header of the reply it read.
struct Exchange {
  sim::Call call;
  Bytes bytes;
  bool operator==(const Exchange&) const = default;
};

// Prints at most the first 13 bytes in hex, which covers the report id, the four-byte header and
// the two four-byte values of a command frame.
std::ostream& operator<<(std::ostream& out, const Exchange& exchange) {
  out << (exchange.call == sim::Call::Write ? "write" : "read ");
  for (std::size_t i = 0; i < std::min<std::size_t>(exchange.bytes.size(), 13); ++i) {
    out << ' ' << std::hex << static_cast<int>(exchange.bytes[i]);
  }
  return out;
}

// The frames a download must produce, written from the protocol rules.
class ExpectedExchange {
 public:
  // The header is little-endian: page size at 0x0C, image data length at 0x08 divided into pages,
  // the final page as a byte offset at 0x14, and the flash base at 0x10. Example: 0x14 holding
  // 0x2800 with 512-byte pages gives final page 20.
  explicit ExpectedExchange(const std::vector<std::uint8_t>& image) : image_(image) {
    pageSize_ = testing::ReadLe32(image, 0x0C);
    pageCount_ = testing::ReadLe32(image, 0x08) / pageSize_;
    finalPage_ = testing::ReadLe32(image, 0x14) / pageSize_;
    base_ = testing::ReadLe32(image, 0x10);
  }

  void command(std::uint8_t code, std::uint32_t first = 0, std::uint32_t second = 0) {
    // 65 bytes: byte 0 is report id 0, and the next 64 bytes are the report.
    Bytes frame(65, 0);
    frame[1] = 0xA5;
    frame[2] = code;
    frame[3] = 0x5A;
    // The fourth header byte is the complement of the code, e.g. 0xE1 ^ 0xFF = 0x1E.
    frame[4] = static_cast<std::uint8_t>(code ^ 0xFF);
    testing::PutLe32(frame, 5, first);
    testing::PutLe32(frame, 9, second);
    exchanges.push_back({sim::Call::Write, frame});
    // Each command expects one read whose first five bytes echo the frame's report id and header.
    exchanges.push_back({sim::Call::Read, Bytes(frame.begin(), frame.begin() + 5)});
  }
  void pageData(std::uint32_t page) {
    // Page data follows the checksum table at 0x40, which holds one 32-bit entry per page; e.g.
    // 112 pages put the data at 0x40 + 448.
    const std::size_t dataAt = 0x40 + 4 * static_cast<std::size_t>(pageCount_);
    // A page goes out as pageSize / 64 frames of 64 bytes each, with no read between them.
    for (std::uint32_t f = 0; f < pageSize_ / 64; ++f) {
      Bytes frame(65, 0);
      auto from = image_.begin() + static_cast<std::ptrdiff_t>(dataAt + page * pageSize_ + f * 64);
      std::copy(from, from + 64, frame.begin() + 1);
      exchanges.push_back({sim::Call::Write, frame});
    }
  }
  std::uint32_t address(std::uint32_t page) const { return base_ + page * pageSize_; }
  std::uint32_t checksum(std::uint32_t page) const {
    return testing::ReadLe32(image_, 0x40 + 4 * static_cast<std::size_t>(page));
  }
  // Every page except the final one, ascending, then the final page last. Example: 4 pages with
  // final page 0 give 1, 2, 3, 0; 112 pages with final page 20 give 0 to 19, 21 to 111, then 20.
  std::vector<std::uint32_t> pageOrder() const {
    std::vector<std::uint32_t> order;
    for (std::uint32_t j = 0; j <= pageCount_; ++j) {
      if (j != finalPage_) order.push_back(j == pageCount_ ? finalPage_ : j);
    }
    return order;
  }

  void protocol1(std::uint8_t endParameter) {
    // Protocol 1.0 sends 0xE3 and the data of the final page before any other page, and then sends
    // them again when the final page comes last in the loop.
    command(0xE1);
    command(0xE3, address(finalPage_), finalPage_);
    pageData(finalPage_);
    for (std::uint32_t page : pageOrder()) {
      command(0xE3, address(page), page);
      pageData(page);
      command(0xE4);
      // After 0xE4, 0xE5 reads back the page at its address with a count of 1.
      command(0xE5, address(page), 1);
    }
    command(0xE1);
    command(0xE6, endParameter);
  }
  void protocol2(std::uint8_t endParameter) {
    command(0xE1);
    for (std::uint32_t page : pageOrder()) {
      // Protocol 2.0 opens each page with 0xE2 and 0xAB, and 0xE3 carries the page's table
      // checksum instead of its number.
      command(0xE2, 0xAB);
      pageData(page);
      command(0xE3, address(page), checksum(page));
      command(0xE4);
      command(0xE5, address(page), 1);
    }
    // Both protocols end with another 0xE1 and then 0xE6 with the end parameter.
    command(0xE1);
    command(0xE6, endParameter);
  }

  std::vector<Exchange> exchanges;

 private:
  // A reference only: the image passed in must outlive this object.
  const std::vector<std::uint8_t>& image_;
  std::uint32_t pageSize_ = 0;
  std::uint32_t pageCount_ = 0;
  std::uint32_t finalPage_ = 0;
  std::uint32_t base_ = 0;
};

struct DownloadFixture : ::testing::Test {
  timing::VirtualClock clock;
  timing::ScopedClock installed{clock};
  sim::Bus bus{clock};
  std::shared_ptr<sim::UpgradeController> controller;
  testing::RecordingSink sink;
  UpgradeConfig config;
  UpgradeContext context;
  int deviceId = 0;

  void Start(sim::UpgradeControllerOptions options) {
    // Every download test starts in the boot loader, whatever options it passes.
    options.startInBootLoader = true;
    controller = std::make_shared<sim::UpgradeController>(options);
    deviceId =
        bus.addDevice(controller, controller->initialVendorId(), controller->initialProductId());
    // The config mirrors the simulated ICs, so the update ids the job expects match the
    // controller's unless a test overrides them afterwards.
    config.icCount = static_cast<std::uint32_t>(options.ics.size());
    for (std::size_t i = 0; i < options.ics.size(); ++i) {
      config.icUpdateId[i] = options.ics[i].updateId;
    }
    context.config = &config;
    // One done flag per IC, all cleared.
    context.icDone.assign(options.ics.size(), 0);
    context.window = &sink;
  }

  // Holds the controller open under `updateId`, as the window's m_hUpdate.
  void Attach(std::uint16_t updateId) {
    ASSERT_TRUE(bus.isPlugged(deviceId));
    // Clearing first leaves exactly one held handle, keyed by the given update id.
    sink.devices.clear();
    sink.devices[updateId] = std::shared_ptr<hid::Device>(bus.open(bus.pathOf(deviceId)));
  }

  void RunJob(int ic, const std::vector<std::uint8_t>& image) {
    context.currentIc = ic;
    // The job's update id is the 32-bit value at offset 0 of the image.
    OnUpgradeJob(context, testing::ReadLe32(image, 0), image);
  }

  std::vector<Exchange> RecordedExchanges() {
    std::vector<Exchange> found;
    for (const sim::Transfer& transfer : bus.transfers()) {
      if (transfer.call == sim::Call::Write) found.push_back({transfer.call, transfer.sent});
      if (transfer.call == sim::Call::Read) {
        // Only the first five bytes of a reply are kept, matching what ExpectedExchange::command()
        // expects.
        found.push_back({transfer.call, Bytes(transfer.reply.begin(), transfer.reply.begin() + 5)});
      }
    }
    return found;
  }
};

// Inclusive at both ends: Range(0, 5) holds six values.
std::vector<int> Range(int first, int last) {
  std::vector<int> values;
  for (int value = first; value <= last; ++value) values.push_back(value);
  return values;
}

struct ProtocolCase {
  sim::BootProtocol protocol;
  const char* name;
};

class SampleImageRun : public DownloadFixture,
                       public ::testing::WithParamInterface<ProtocolCase> {};

// The sample package embedded in the program: one IC of 112 pages of 512
// bytes, final page 20.
std::vector<std::uint8_t> SampleImage() {
  UpgradeConfig config;
  IcImageBuffers images;
  // Both report callbacks discard their text.
  PackageLoadView quiet{[](const std::string&) {}, [](const std::string&) {}};
  if (!LoadUpgradeConfig(config, FindResource, quiet) ||
      !LoadUpdatePackage(config, images, FindResource, quiet)) {
    // An empty image fails the size assertion of the caller.
    return {};
  }
  return images[0];
}

TEST_P(SampleImageRun, WritesEveryPageFinalPageLastAndVerifies) {
  sim::UpgradeControllerOptions options;
  options.protocol = GetParam().protocol;
  Start(options);
  const std::vector<std::uint8_t> image = SampleImage();
  // 112 pages of 512 bytes behind a 0x40 header and a 448-byte checksum table.
  ASSERT_EQ(image.size(), 57872u);
  ASSERT_EQ(testing::ReadLe32(image, 0x14), 0x2800u) << "final page 20";
  Attach(0x306);
  bus.setRecording(true);

  RunJob(0, image);

  ExpectedExchange expected(image);
  if (GetParam().protocol == sim::BootProtocol::V1_0) {
    expected.protocol1(0x12);
  } else {
    expected.protocol2(0x12);
  }
  const std::vector<Exchange> recorded = RecordedExchanges();
  ASSERT_EQ(recorded.size(), expected.exchanges.size());
  for (std::size_t i = 0; i < recorded.size(); ++i) {
    // Asserting on each exchange stops at the first differing frame and names its index.
    ASSERT_EQ(recorded[i], expected.exchanges[i]) << "exchange " << i;
  }

  // 113 progress values: 0 first, then one after each of the 112 pages.
  std::vector<int> positions = Range(0, 112);
  EXPECT_EQ(sink.progress(), positions);
  const std::vector<Message> messages = sink.messages();
  // 113 progress messages, then the result, then the end of the IC.
  ASSERT_EQ(messages.size(), 115u);
  EXPECT_EQ(messages[113].kind, Message::Result);
  EXPECT_EQ(messages[113].status, UpgradeStatus::Succeeded);
  ASSERT_EQ(messages[113].results.size(), 1u);
  // The result's checksum sum must equal the 32-bit value at 0x18 of the image.
  EXPECT_EQ(messages[113].results[0].checksumSum, testing::ReadLe32(image, 0x18));
  EXPECT_EQ(messages[113].results[0].version, 0x124u);
  EXPECT_EQ(messages[114].kind, Message::IcDone);
  EXPECT_EQ(context.icDone, std::vector<std::uint8_t>{1});

  // What reached the flash is the image, and the controller comes back in
  // normal mode with the written version.
  const std::vector<std::uint8_t> flash = controller->flash(0);
  // The flash must equal the image's page data, starting after the checksum table.
  EXPECT_TRUE(std::equal(flash.begin(), flash.end(), image.begin() + 0x40 + 4 * 112));
  EXPECT_FALSE(controller->inBootLoader());
  EXPECT_EQ(controller->reportedVersion(0), 0x124);
  // The job takes at least 3 s of virtual time, counting its waits.
  EXPECT_GE(clock.nowMs(), 3000u);
}

INSTANTIATE_TEST_SUITE_P(Protocols, SampleImageRun,
                         ::testing::Values(ProtocolCase{sim::BootProtocol::V1_0, "V1_0"},
                                           ProtocolCase{sim::BootProtocol::V2_0, "V2_0"}),
                         [](const auto& test) { return std::string(test.param.name); });

struct FaultCase {
  const char* name;
  sim::BootProtocol protocol;
  std::vector<sim::CommandFault> faults;
  UpgradeError expected;
  std::optional<std::uint32_t> wrongChecksumPage;
  // The update id the controller reports for IC 0; the job and config still use 0x306.
  std::uint16_t deviceUpdateId = 0x306;
  int ics = 1;
};

class InjectedFault : public DownloadFixture, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(InjectedFault, EndsTheJobWithItsCodeExactlyOnce) {
  const FaultCase& fault = GetParam();
  sim::UpgradeControllerOptions options;
  options.protocol = fault.protocol;
  options.commandFaults = fault.faults;
  options.wrongChecksumPage = fault.wrongChecksumPage;
  options.ics.assign(static_cast<std::size_t>(fault.ics), sim::UpgradeIcOptions{});
  options.ics[0].updateId = fault.deviceUpdateId;
  if (fault.ics > 1) options.ics[1].updateId = 0x307;
  Start(options);
  // Restores 0x306 after Start() copied the controller's id, so OtherUpdateId sees a job for 0x306
  // on a controller reporting 0x307.
  config.icUpdateId[0] = 0x306;
  Attach(0x306);

  RunJob(0, MakeIcImage(ImageSpec{}));

  const std::vector<Message> results = sink.results();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].status, UpgradeStatus::Failed);
  EXPECT_EQ(results[0].value, static_cast<int>(fault.expected));
  // The failure is the last message: neither progress nor an end of IC follows it.
  EXPECT_EQ(sink.messages().back().kind, Message::Result) << "nothing follows a failure";
  // A failed job never sends the exit that would leave the boot loader.
  EXPECT_TRUE(controller->inBootLoader());
}

using sim::CommandFaultKind;
INSTANTIATE_TEST_SUITE_P(Codes, InjectedFault,
                         ::testing::Values(FaultCase{"E1Refused",
                                                     sim::BootProtocol::V1_0,
                                                     {{0xE1, CommandFaultKind::RefuseSend, 0}},
                                                     UpgradeError::VersionQueryFailed,
                                                     std::nullopt,
                                                     0x306,
                                                     1},
                                           FaultCase{"E2ReplyLost",
                                                     sim::BootProtocol::V2_0,
                                                     {{0xE2, CommandFaultKind::LoseReply, 5}},
                                                     UpgradeError::PrepareFailed,
                                                     std::nullopt,
                                                     0x306,
                                                     1},
                                           FaultCase{"DataFrameRefused",
                                                     sim::BootProtocol::V1_0,
                                                     {{0x00, CommandFaultKind::RefuseSend, 40}},
                                                     UpgradeError::PageDataFailed,
                                                     std::nullopt,
                                                     0x306,
                                                     1},
                                           FaultCase{"E3ReplyLost",
                                                     sim::BootProtocol::V1_0,
                                                     {{0xE3, CommandFaultKind::LoseReply, 3}},
                                                     UpgradeError::EraseFailed,
                                                     std::nullopt,
                                                     0x306,
                                                     1},
                                           FaultCase{"E4Refused",
                                                     sim::BootProtocol::V2_0,
                                                     {{0xE4, CommandFaultKind::RefuseSend, 7}},
                                                     UpgradeError::FlashWriteFailed,
                                                     std::nullopt,
                                                     0x306,
                                                     1},
                                           FaultCase{"E5Refused",
                                                     sim::BootProtocol::V1_0,
                                                     {{0xE5, CommandFaultKind::RefuseSend, 2}},
                                                     UpgradeError::ChecksumReadFailed,
                                                     std::nullopt,
                                                     0x306,
                                                     1},
                                           FaultCase{"WrongChecksum",
                                                     sim::BootProtocol::V2_0,
                                                     {},
                                                     UpgradeError::ChecksumMismatch,
                                                     30,
                                                     0x306,
                                                     1},
                                           FaultCase{"E6RefusedWithMoreIcs",
                                                     sim::BootProtocol::V1_0,
                                                     {{0xE6, CommandFaultKind::RefuseSend, 0}},
                                                     UpgradeError::ExitFailed,
                                                     std::nullopt,
                                                     0x306,
                                                     2},
                                           // The first 0xE1 starts the job, the
                                           // second follows the last page.
                                           FaultCase{"E1RefusedAfterLastPage",
                                                     sim::BootProtocol::V1_0,
                                                     {{0xE1, CommandFaultKind::RefuseSend, 1}},
                                                     UpgradeError::VersionQueryFailed,
                                                     std::nullopt,
                                                     0x306,
                                                     1},
                                           FaultCase{"OtherUpdateId",
                                                     sim::BootProtocol::V1_0,
                                                     {},
                                                     UpgradeError::UpdateIdMismatch,
                                                     std::nullopt,
                                                     0x307,
                                                     1}),
                         [](const auto& test) { return std::string(test.param.name); });

// A page of zero bytes has the checksum 0, the very value a lost 0xE5 reply
// leaves in the buffer: the lost reply must still fail the verification.
TEST_P(SampleImageRun, UnreadChecksumOfAZeroPageIsAVerificationFailure) {
  sim::UpgradeControllerOptions options;
  options.protocol = GetParam().protocol;
  // skip 5 loses the sixth 0xE5 reply. Pages go in ascending order up to the final page, so that
  // reply is page 5's.
  options.commandFaults = {{0xE5, CommandFaultKind::LoseReply, 5}};
  Start(options);
  ImageSpec spec;
  spec.zeroPages = {5};
  const std::vector<std::uint8_t> image = MakeIcImage(spec);
  // Confirms that the zero page's table checksum is 0.
  ASSERT_EQ(testing::ReadLe32(image, 0x40 + 4 * 5), 0u);
  Attach(0x306);

  RunJob(0, image);

  const std::vector<Message> results = sink.results();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].value, static_cast<int>(UpgradeError::ChecksumMismatch));
  // Progress stops at 5: pages 0 to 4 passed, and page 5 fails without adding its own step.
  EXPECT_EQ(sink.progress(), Range(0, 5)) << "pages 0..4 verified, page 5 not";
}

// With one IC the success is reported before 0xE6: a refused 0xE6 then adds
// no failure, and the IC is not reported done (the controller stays in its
// boot loader).
TEST_F(DownloadFixture, RefusedExitOfTheOnlyIcAddsNoMessage) {
  sim::UpgradeControllerOptions options;
  options.commandFaults = {{0xE6, CommandFaultKind::RefuseSend, 0}};
  Start(options);
  Attach(0x306);

  RunJob(0, MakeIcImage(ImageSpec{}));

  const std::vector<Message> results = sink.results();
  ASSERT_EQ(results.size(), 1u);
  // The success was already sent when 0xE6 was refused.
  EXPECT_EQ(results[0].status, UpgradeStatus::Succeeded);
  const std::vector<Message> messages = sink.messages();
  EXPECT_EQ(messages.back().kind, Message::Result) << "no end of IC follows";
  EXPECT_TRUE(controller->inBootLoader());
}

// A handle whose reply to the first `command` carries only `length` bytes,
// as a device that sends a short or stale report would.
class ShortReplyDevice final : public sim::ForwardingDevice<std::shared_ptr<hid::Device>> {
 public:
  ShortReplyDevice(std::shared_ptr<hid::Device> inner, std::uint8_t command, std::size_t length)
      : ForwardingDevice(std::move(inner)), command_(command), length_(length) {}
  hid::ReadResult readInputReport(std::uint8_t* buffer, std::size_t length, int timeoutMs,
                                  std::size_t* bytesRead) override {
    // Reads through the wrapped handle, then cuts only the read that follows the armed command.
    std::size_t count = 0;
    const hid::ReadResult result = inner().readInputReport(buffer, length, timeoutMs, &count);
    if (result == hid::ReadResult::Ok && cutNext_) {
      cutNext_ = false;
      // A reply already shorter than length_ stays as it is; a longer one is cut and its tail
      // zeroed up to the caller's buffer length.
      count = std::min(count, length_);
      std::fill(buffer + count, buffer + length, 0);
    }
    // The reported count is the cut one, so the reader sees a short reply.
    if (bytesRead != nullptr) *bytesRead = count;
    return result;
  }
  bool writeOutputReport(const std::uint8_t* buffer, std::size_t length,
                         std::size_t* bytesWritten) override {
    // Arms the cut only once, for the first command frame whose header byte is 0xA5 and whose code
    // matches; data frames and later commands pass unchanged.
    if (!used_ && length > 2 && buffer[1] == 0xA5 && buffer[2] == command_) {
      used_ = true;
      cutNext_ = true;
    }
    return inner().writeOutputReport(buffer, length, bytesWritten);
  }

 private:
  std::uint8_t command_;
  std::size_t length_;
  bool used_ = false;
  bool cutNext_ = false;
};

struct ShortReplyCase {
  const char* name;
  sim::BootProtocol protocol;
  std::uint8_t command;
  std::size_t length;
  UpgradeError expected;
};

class ShortReply : public DownloadFixture, public ::testing::WithParamInterface<ShortReplyCase> {};

// Page 0 is all zero bytes, so its checksum is 0: a reply too short to
// carry the checksum must not pass for it.
TEST_P(ShortReply, FailsTheCommandWithItsCode) {
  const ShortReplyCase& c = GetParam();
  sim::UpgradeControllerOptions options;
  options.protocol = c.protocol;
  Start(options);
  ImageSpec spec;
  spec.zeroPages = {0};
  const std::vector<std::uint8_t> image = MakeIcImage(spec);
  Attach(0x306);
  // Replaces the held handle with the wrapper, so the job's reads go through it.
  sink.devices[0x306] =
      std::make_shared<ShortReplyDevice>(sink.devices[0x306], c.command, c.length);

  RunJob(0, image);

  const std::vector<Message> results = sink.results();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].status, UpgradeStatus::Failed);
  EXPECT_EQ(results[0].value, static_cast<int>(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Lengths, ShortReply,
                         ::testing::Values(ShortReplyCase{"E5OneByte", sim::BootProtocol::V1_0,
                                                          0xE5, 1, UpgradeError::ChecksumMismatch},
                                           ShortReplyCase{"E5HeaderOnly", sim::BootProtocol::V2_0,
                                                          0xE5, 5, UpgradeError::ChecksumMismatch},
                                           ShortReplyCase{"E5OneByteShort", sim::BootProtocol::V1_0,
                                                          0xE5, 8, UpgradeError::ChecksumMismatch},
                                           ShortReplyCase{"E1WithoutProtocolWord",
                                                          sim::BootProtocol::V2_0, 0xE1, 14,
                                                          UpgradeError::VersionQueryFailed}),
                         [](const auto& test) { return std::string(test.param.name); });

struct LogCase {
  sim::BootProtocol protocol;
  const char* name;
  const char* function;
  // The source-line numbers expected in the log records for each protocol: the start record, the
  // checksum error record, which is followed by two further records, and the end-of-IC record,
  // which must never appear.
  int startLine, errorLine, icEndLine;
};

class ProtocolLogLines : public DownloadFixture, public ::testing::WithParamInterface<LogCase> {};

// A wrong checksum of the page written last names the loop index, 112, not
// the page number 20.
TEST_P(ProtocolLogLines, ChecksumErrorOfTheFinalPageNamesTheLoopIndex) {
  const LogCase& c = GetParam();
  testing::LogToTempDir log;
  sim::UpgradeControllerOptions options;
  options.protocol = c.protocol;
  // Page 20 is the default image's final page, so its wrong checksum is found last.
  options.wrongChecksumPage = 20;
  Start(options);
  const std::vector<std::uint8_t> image = MakeIcImage(ImageSpec{});
  Attach(0x306);

  RunJob(0, image);

  ASSERT_EQ(sink.results().size(), 1u);
  EXPECT_EQ(sink.results()[0].value, static_cast<int>(UpgradeError::ChecksumMismatch));
  // 111 is the last page that passed; the final page is written at loop index 112.
  EXPECT_EQ(sink.progress().back(), 111);
  // Records begin with a line feed, so appending one lets the last record match the line + "\n"
  // search too.
  const std::string text = log.text() + "\n";  // every record ends here with a line feed
  const std::string prefix = std::string("\nDeviceManager.cpp ") + c.function + "() Line:";
  char expected[64];
  // Uppercase hex of page 20's table checksum, as the log prints it.
  std::snprintf(expected, sizeof expected, "0x%X", testing::ReadLe32(image, 0x40 + 4 * 20));
  for (const std::string& line :
       {prefix + std::to_string(c.startLine) + ":升级过程开始，" +
            (c.protocol == sim::BootProtocol::V1_0 ? "1.0" : "2.0") + "协议",
        prefix + std::to_string(c.errorLine) + ":CheckSum error!",
        prefix + std::to_string(c.errorLine + 1) + ":升级包中的第112页CheckSum:" + expected,
        prefix + std::to_string(c.errorLine + 2) + ":固件回应的CheckSum:0x" + [&] {
          char device[16];
          // The controller answers with page 20's checksum plus 1.
          std::snprintf(device, sizeof device, "%X", testing::ReadLe32(image, 0x40 + 4 * 20) + 1);
          return std::string(device);
        }()}) {
    EXPECT_NE(text.find(line + "\n"), std::string::npos) << line;
  }
  // Any record with the end-of-IC line number would show the job went on after the error.
  EXPECT_EQ(text.find(std::to_string(c.icEndLine) + ":"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Protocols, ProtocolLogLines,
                         ::testing::Values(LogCase{sim::BootProtocol::V1_0, "V1_0",
                                                   "DownLoadFirmware1_0", 758, 907, 965},
                                           LogCase{sim::BootProtocol::V2_0, "V2_0",
                                                   "DownLoadFirmware2_0", 484, 627, 688}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(DownloadFixture, FinalPageZeroIsErasedFirstAndWrittenLast) {
  sim::UpgradeControllerOptions options;
  // 4 pages of 128 bytes at 0x8000 keep the expected exchange short.
  options.ics[0].pageCount = 4;
  options.ics[0].pageSize = 128;
  options.ics[0].baseAddress = 0x8000;
  Start(options);
  ImageSpec spec;
  spec.pageCount = 4;
  spec.pageSize = 128;
  spec.finalPage = 0;
  spec.baseAddress = 0x8000;
  const std::vector<std::uint8_t> image = MakeIcImage(spec);
  Attach(0x306);
  bus.setRecording(true);

  RunJob(0, image);

  ExpectedExchange expected(image);
  // With final page 0, the loop skips index 0 and puts page 0 last.
  EXPECT_EQ(expected.pageOrder(), (std::vector<std::uint32_t>{1, 2, 3, 0}));
  expected.protocol1(0x12);
  EXPECT_EQ(RecordedExchanges(), expected.exchanges);
  EXPECT_EQ(sink.progress(), Range(0, 4));
}

TEST_F(DownloadFixture, SilentControllerEndsTheJobWithinTheReadBound) {
  sim::UpgradeControllerOptions options;
  options.silent = true;
  Start(options);
  Attach(0x306);

  RunJob(0, MakeIcImage(ImageSpec{}));

  const std::vector<Message> messages = sink.messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].value, static_cast<int>(UpgradeError::VersionQueryFailed));
  // One read bound ends the job: it fails at the first query, not after retries.
  EXPECT_LE(clock.nowMs(), static_cast<std::uint64_t>(kReadTimeoutMs) + 10);
}

TEST_F(DownloadFixture, JobsThatBelongToNoHeldDeviceAreDroppedSilently) {
  Start({});
  Attach(0x306);
  bus.setRecording(true);
  ImageSpec other;
  other.updateId = 0x307;

  context.currentIc = 0;
  // Offset 0 of the image gives 0x307 while the job claims 0x306, so the job is dropped.
  OnUpgradeJob(context, 0x306, MakeIcImage(other));  // slot matches, image does not
  OnUpgradeJob(context, 0x307, MakeIcImage(other));  // no slot holds 0x307

  EXPECT_TRUE(sink.messages().empty());
  // A dropped job neither reports nor touches the bus.
  EXPECT_TRUE(bus.transfers().empty());
}

TEST_F(DownloadFixture, ImageThatCannotBeWrittenPageByPageIsRefusedBeforeAnyFrame) {
  Start({});
  Attach(0x306);
  bus.setRecording(true);
  std::vector<std::uint8_t> image = MakeIcImage(ImageSpec{});
  // 100 is not a multiple of 64, so a page cannot be split into whole 64-byte frames.
  testing::PutLe32(image, 0x0C, 100);  // page size not a multiple of 64

  RunJob(0, image);

  ASSERT_EQ(sink.results().size(), 1u);
  // The refusal reuses the update-id mismatch code and happens before any frame is written.
  EXPECT_EQ(sink.results()[0].value, static_cast<int>(UpgradeError::UpdateIdMismatch));
  EXPECT_TRUE(bus.transfers().empty());
}

// Several ICs: each IC is one job; the controller restarts into its boot
// loader between them and reports the next IC's update id.
struct MultiIcFixture : DownloadFixture {
  std::vector<std::vector<std::uint8_t>> images;

  void StartIcs(int count, sim::BootProtocol protocol, std::optional<int> allUpdatedAfterIc) {
    sim::UpgradeControllerOptions options;
    options.protocol = protocol;
    options.allUpdatedAfterIc = allUpdatedAfterIc;
    options.ics.clear();
    for (int i = 0; i < count; ++i) {
      sim::UpgradeIcOptions ic;
      // IC i has update id 0x306 + i, writes version 0x130 + i, and its image puts the final page
      // at i with its own seed.
      ic.updateId = static_cast<std::uint16_t>(0x306 + i);
      ic.pageCount = 8;
      ic.pageSize = 256;
      ic.writtenVersion = static_cast<std::uint16_t>(0x130 + i);
      options.ics.push_back(ic);
      ImageSpec spec;
      spec.updateId = ic.updateId;
      spec.pageCount = 8;
      spec.pageSize = 256;
      spec.finalPage = static_cast<std::uint32_t>(i);
      spec.seed = static_cast<std::uint32_t>(i + 7);
      images.push_back(MakeIcImage(spec));
    }
    Start(options);
  }

  // Runs IC `ic`'s job on the controller as it is now, and returns the 0xE6
  // parameters it sent.
  std::vector<std::uint8_t> RunIc(int ic) {
    bus.setRecording(true);
    // Each IC's record starts empty, so only that job's 0xE6 frames are collected.
    bus.clearTransfers();
    Attach(static_cast<std::uint16_t>(0x306 + ic));
    RunJob(ic, images[static_cast<std::size_t>(ic)]);
    std::vector<std::uint8_t> endParameters;
    for (const sim::Transfer& transfer : bus.transfers()) {
      // Matches only command frames: 0xA5 at byte 1 and 0xE6 at byte 2, then takes byte 5, the end
      // parameter.
      if (transfer.call == sim::Call::Write && transfer.sent[2] == 0xE6 &&
          transfer.sent[1] == 0xA5) {
        endParameters.push_back(transfer.sent[5]);
      }
    }
    return endParameters;
  }
};

class MultiIc : public MultiIcFixture, public ::testing::WithParamInterface<ProtocolCase> {};

TEST_P(MultiIc, TwoIcsEndWithMoreToFollowThenLeaveTheBootLoader) {
  StartIcs(2, GetParam().protocol, std::nullopt);

  // 0x11 ends an IC with more to follow; the controller stays in the boot loader and moves on to
  // IC 1.
  EXPECT_EQ(RunIc(0), std::vector<std::uint8_t>{0x11});
  EXPECT_TRUE(sink.results().empty());
  EXPECT_EQ(sink.messages().back().kind, Message::IcDone);
  EXPECT_TRUE(controller->inBootLoader());
  EXPECT_EQ(controller->currentIc(), 1);

  // 0x12 ends the last IC, and only then does the single result with both versions appear.
  EXPECT_EQ(RunIc(1), std::vector<std::uint8_t>{0x12});
  const std::vector<Message> results = sink.results();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].status, UpgradeStatus::Succeeded);
  ASSERT_EQ(results[0].results.size(), 2u);
  EXPECT_EQ(results[0].results[0].version, 0x130u);
  EXPECT_EQ(results[0].results[1].version, 0x131u);
  // 8 pages per IC, so progress reaches 16 after two ICs.
  EXPECT_EQ(sink.progress().back(), 16) << "each IC advances by its page count";
  EXPECT_FALSE(controller->inBootLoader());
}

INSTANTIATE_TEST_SUITE_P(Protocols, MultiIc,
                         ::testing::Values(ProtocolCase{sim::BootProtocol::V1_0, "V1_0"},
                                           ProtocolCase{sim::BootProtocol::V2_0, "V2_0"}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(MultiIcFixture, AllUpdatedReplyEndsAThreeIcRunAfterTheSecondIc) {
  // The controller reports all ICs updated after IC 1, so IC 2 is never run.
  StartIcs(3, sim::BootProtocol::V2_0, 1);

  EXPECT_EQ(RunIc(0), std::vector<std::uint8_t>{0x11});
  EXPECT_TRUE(sink.results().empty());
  // The all-updated reply to 0x11 makes protocol 2.0 send a second 0xE6 with 0x12 and report the
  // result at once.
  EXPECT_EQ(RunIc(1), (std::vector<std::uint8_t>{0x11, 0x12}));

  const std::vector<Message> results = sink.results();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].status, UpgradeStatus::Succeeded);
  EXPECT_EQ(results[0].results.size(), 2u);
  EXPECT_EQ(sink.messages().back().kind, Message::IcDone);
  // Only the two ICs that ran are marked done.
  EXPECT_EQ(context.icDone, (std::vector<std::uint8_t>{1, 1, 0}));
  EXPECT_FALSE(controller->inBootLoader());
}

TEST_F(MultiIcFixture, ProtocolOneTakesNoNoticeOfTheAllUpdatedReply) {
  StartIcs(3, sim::BootProtocol::V1_0, 0);

  // Protocol 1.0 ignores the all-updated reply, so IC 0 ends with 0x11 alone and no result.
  EXPECT_EQ(RunIc(0), std::vector<std::uint8_t>{0x11});
  EXPECT_TRUE(sink.results().empty());
}

}  // namespace
}  // namespace upgrader
