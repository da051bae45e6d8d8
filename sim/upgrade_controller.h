#pragma once

// A simulated controller of the maker's family as the firmware upgrader sees
// it: in normal mode it reports its firmware information through string
// descriptors and listens for the signals that restart it into its boot
// loader; in its boot loader it speaks download protocol 1.0 or 2.0 over
// 65-byte output and input reports, with a flash model per IC, and restarts
// into normal mode with the version of what was written.
//
// Commands share one header: A5, code, 5A, code ^ FF (bytes 1..4, byte 0 is
// the report id). The boot loader knows:
//   E1 firmware information: reply bytes 5..14 = update id, version,
//      sub-version, spare, protocol (02 35 = 2.0), each big-endian u16
//   E2 (2.0) prepare a page: the next pageSize / 64 reports are page data
//   E3 erase and address a page: bytes 5..8 flash address (little-endian);
//      under 1.0 the next pageSize / 64 reports are page data
//   E4 write the received page data to flash
//   E5 page checksum: bytes 5..8 flash address; reply bytes 5..8 checksum
//   E6 end of an IC: byte 5 = 11 (another IC follows) or 12 (leave the boot
//      loader); reply echoes the command, or carries "ALLUpdateOK." in bytes
//      9..20 when the remaining ICs need nothing
// Every command is answered by one input report that starts with the
// command's header. The page checksum is the sum of the page's bytes as an
// unsigned 32-bit number; erased flash reads 0xFF.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "sim/device_model.h"

namespace sim {

enum class BootProtocol { V1_0, V2_0 };

// One programmable IC of the controller.
struct UpgradeIcOptions {
  std::uint16_t updateId = 0x306;
  std::uint16_t version = 0x0123;  // firmware version the IC runs now
  std::uint16_t subVersion = 0;
  std::uint16_t spare = 0;
  // Version that the IC reports once its whole flash has been written in one
  // boot-loader session (the firmware that was written carries it).
  std::uint16_t writtenVersion = 0x0124;
  std::uint16_t writtenSubVersion = 0;
  std::uint32_t baseAddress = 0;
  std::uint32_t pageSize = 512;
  std::uint32_t pageCount = 112;
};

enum class CommandFaultKind {
  RefuseSend,  // the report carrying the command is refused (the send fails)
  LoseReply,   // the command is carried out, but its reply never comes
};

// A fault on one command of the boot loader.
struct CommandFault {
  std::uint8_t command = 0xE1;  // E1..E6, or 0 for a page data report
  CommandFaultKind kind = CommandFaultKind::RefuseSend;
  int occurrence = 0;  // which receipt of that command (0 = first); -1 = every one
};

struct UpgradeControllerOptions {
  std::uint16_t normalVendorId = 0x2F24;
  std::uint16_t normalProductId = 0x0137;
  std::uint16_t bootVendorId = 0x2F24;
  std::uint16_t bootProductId = 0x0001;
  std::uint8_t reportId = 0;  // id of its output and input reports
  std::vector<UpgradeIcOptions> ics = std::vector<UpgradeIcOptions>(1);
  BootProtocol protocol = BootProtocol::V1_0;

  bool startInBootLoader = false;
  // Signals the application firmware obeys (a complete string knock is five
  // requests of lengths 14, 15, 16, 17, 18 for one index; the boot command
  // is five output reports B0 07 4F F8 10..14 by set-output-report).
  bool answersString0xFE = true;  // string 0xFE is answered (and knocks restart)
  bool answersString0xFF = true;  // string 0xFF is answered (and knocks restart)
  bool acceptsBootCommand = true;

  // Time from a restart signal to leaving the bus, and from leaving to
  // coming back under the other ids, on the clock.
  std::uint32_t leaveAfterMs = 20;
  std::uint32_t restartDelayMs = 1500;

  // Faults.
  std::vector<CommandFault> commandFaults;
  std::optional<std::uint32_t> wrongChecksumPage;  // E5 for this page answers a wrong sum
  std::optional<int> unplugAtReport;  // leaves the bus on its n-th boot-loader report (0 = first)
  bool neverComesBack = false;        // a restart leaves the bus for good
  bool silent = false;                // the boot loader never answers
  // When set, the E6 of this IC (index) is answered with the all-updated reply.
  std::optional<int> allUpdatedAfterIc;
};

class UpgradeController final : public DeviceModel,
                                public std::enable_shared_from_this<UpgradeController> {
 public:
  explicit UpgradeController(UpgradeControllerOptions options = {});
  ~UpgradeController() override;

  // The ids to add the controller to a bus under (normal or boot-loader ids,
  // as the options say it starts).
  std::uint16_t initialVendorId() const;
  std::uint16_t initialProductId() const;

  bool inBootLoader();
  int currentIc();  // the IC the boot loader serves
  // What the IC reports now (normal-mode strings and E1 answers).
  std::uint16_t reportedVersion(int ic);
  // Flash content of an IC (erased bytes read 0xFF).
  std::vector<std::uint8_t> flash(int ic);
  // Indexed-string requests seen in normal mode: {index, length}.
  std::vector<std::pair<int, std::size_t>> stringRequests();
  int restartCount();

  // DeviceModel
  bool setOutputReport(const std::uint8_t* buffer, std::size_t length) override;
  bool writeOutputReport(const std::uint8_t* buffer, std::size_t length) override;
  bool getIndexedString(int index, std::uint8_t* buffer, std::size_t length) override;
  std::optional<std::uint8_t> firstOutputReportId() override;
  Bytes reportDescriptor() override;

 private:
  struct IcState {
    std::vector<std::uint8_t> flash;
    std::vector<bool> writtenThisSession;
    bool upgraded = false;
  };
  enum class Next { BootLoader, NextIcBootLoader, Normal };

  bool bootLoaderReport(const std::uint8_t* report, std::size_t length);
  bool commandFault(std::uint8_t command, CommandFaultKind kind);
  void reply(std::uint8_t command, const std::vector<std::uint8_t>& fields);
  void scheduleRestart(Next next);
  void restart(Next next);
  std::uint32_t pageChecksum(int ic, std::uint32_t address);
  bool wholeIcWritten(int ic);
  void beginBootSession();

  const UpgradeControllerOptions options_;
  std::recursive_mutex mutex_;
  bool bootLoader_ = false;
  int currentIc_ = 0;
  std::vector<IcState> ics_;
  std::vector<int> commandCounts_;  // per command code 0..255
  int reportCount_ = 0;
  // Page reception state.
  int pendingDataReports_ = 0;
  std::vector<std::uint8_t> pageBuffer_;
  std::optional<std::uint32_t> addressedPage_;
  // Normal-mode signals.
  int knockIndex_ = -1;
  int knockStep_ = 0;
  int bootCommandStep_ = 0;
  std::vector<std::pair<int, std::size_t>> stringRequests_;
  bool restartPending_ = false;
  int restartCount_ = 0;
  std::vector<std::uint64_t> timers_;
  timing::Clock* clock_ = nullptr;
};

}  // namespace sim
