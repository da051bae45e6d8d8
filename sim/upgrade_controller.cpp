/*
 * Simulates a controller with a normal mode and a boot-loader mode behind the sim bus. In normal
 * mode it answers string 0xFE and 0xFF requests with a per-IC version descriptor and watches for
 * two restart triggers: a knock of string requests and a run of boot output reports. In the boot
 * loader it takes 65-byte command and data frames that erase, fill, commit and checksum flash
 * pages of the current IC, and answers each command with a framed input report. Restarts are
 * scheduled on the clock and end in re-enumeration with new ids or a permanent unplug. The helpers
 * expect mutex_ held by their caller, except restart, which takes it itself.
 */
#include "sim/upgrade_controller.h"

#include <algorithm>
#include <cstring>
#include "sim/report_descriptor.h"

namespace sim {

namespace {

constexpr std::size_t kReportSize = 65;  // report id + 64 bytes
// Each data frame carries 64 bytes after its report id, so a page of pageSize bytes needs pageSize
// / 64 frames.
constexpr std::size_t kDataPerReport = 64;
constexpr std::uint8_t kAllUpdatedText[] = {'A', 'L', 'L', 'U', 'p', 'd',
                                            'a', 't', 'e', 'O', 'K', '.'};

// Accepts a frame only if bytes 1 and 3 hold the 0xA5 and 0x5A markers and byte 4 is the
// complement of the command in byte 2. For example, command 0xE1 needs 0x1E in byte 4.
bool isCommandHeader(const std::uint8_t* report, std::size_t length) {
  return length >= 5 && report[1] == 0xA5 && report[3] == 0x5A &&
         report[4] == static_cast<std::uint8_t>(report[2] ^ 0xFF);
}

std::uint32_t readLe32(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// Descriptor and info fields are big-endian, while addresses and checksums are little-endian.
void putBe16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

void putLe32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) {
    out.push_back(static_cast<std::uint8_t>((value >> shift) & 0xFF));
  }
}

}  // namespace

// Each IC starts with pageSize * pageCount bytes of erased flash (0xFF) and no pages written.
// commandCounts_ has one slot for each possible command byte.
UpgradeController::UpgradeController(UpgradeControllerOptions options)
    : options_(std::move(options)), commandCounts_(256, 0) {
  for (const UpgradeIcOptions& ic : options_.ics) {
    IcState state;
    state.flash.assign(static_cast<std::size_t>(ic.pageSize) * ic.pageCount, 0xFF);
    state.writtenThisSession.assign(ic.pageCount, false);
    ics_.push_back(std::move(state));
  }
  bootLoader_ = options_.startInBootLoader;
}

// clock_ is set only by scheduleRestart, so a controller that never scheduled a restart has no
// timers to cancel.
UpgradeController::~UpgradeController() {
  // The host may be gone already; the clock outlives the bus.
  if (clock_ == nullptr) return;
  for (std::uint64_t token : timers_) clock_->cancel(token);
}

std::uint16_t UpgradeController::initialVendorId() const {
  return options_.startInBootLoader ? options_.bootVendorId : options_.normalVendorId;
}

std::uint16_t UpgradeController::initialProductId() const {
  return options_.startInBootLoader ? options_.bootProductId : options_.normalProductId;
}

bool UpgradeController::inBootLoader() {
  std::lock_guard guard(mutex_);
  return bootLoader_;
}

int UpgradeController::currentIc() {
  std::lock_guard guard(mutex_);
  return currentIc_;
}

std::uint16_t UpgradeController::reportedVersion(int ic) {
  std::lock_guard guard(mutex_);
  const UpgradeIcOptions& options = options_.ics.at(static_cast<std::size_t>(ic));
  // Reports writtenVersion once a completed session has marked the IC upgraded, and the configured
  // version before that.
  return ics_[static_cast<std::size_t>(ic)].upgraded ? options.writtenVersion : options.version;
}

std::vector<std::uint8_t> UpgradeController::flash(int ic) {
  std::lock_guard guard(mutex_);
  return ics_.at(static_cast<std::size_t>(ic)).flash;
}

std::vector<std::pair<int, std::size_t>> UpgradeController::stringRequests() {
  std::lock_guard guard(mutex_);
  return stringRequests_;
}

int UpgradeController::restartCount() {
  std::lock_guard guard(mutex_);
  return restartCount_;
}

std::optional<std::uint8_t> UpgradeController::firstOutputReportId() {
  return options_.reportId;
}

bool UpgradeController::getIndexedString(int index, std::uint8_t* buffer, std::size_t length) {
  std::lock_guard guard(mutex_);
  // In the boot loader no string is answered. Otherwise each request is logged before any check,
  // so refused ones are also recorded.
  if (bootLoader_) return false;
  stringRequests_.emplace_back(index, length);
  // Any refused or unknown index breaks a knock in progress.
  if ((index == 0xFE && !options_.answersString0xFE) ||
      (index == 0xFF && !options_.answersString0xFF) || (index != 0xFE && index != 0xFF)) {
    knockStep_ = 0;
    return false;
  }

  // Five requests of one index with lengths 14..18 in a row restart the
  // controller into its boot loader.
  if (length == 14) {
    // Worked example: lengths 14, 15, 16, 17, 18 on one index move knockStep_ from 1 to 5, and the
    // fifth request schedules the restart. An out-of-order length resets the step to 0, while a
    // new 14 starts over at step 1.
    knockIndex_ = index;
    knockStep_ = 1;
  } else if (index == knockIndex_ && knockStep_ > 0 &&
             length == 14 + static_cast<std::size_t>(knockStep_)) {
    if (++knockStep_ == 5) {
      knockStep_ = 0;
      scheduleRestart(Next::BootLoader);
    }
  } else {
    knockStep_ = 0;
  }

  // The descriptor: its length and type bytes, then per IC the update id,
  // version, sub-version and spare as big-endian 16-bit values.
  std::vector<std::uint8_t> descriptor{0, 0x03};
  for (std::size_t i = 0; i < options_.ics.size(); ++i) {
    const UpgradeIcOptions& ic = options_.ics[i];
    putBe16(descriptor, ic.updateId);
    putBe16(descriptor, ics_[i].upgraded ? ic.writtenVersion : ic.version);
    putBe16(descriptor, ics_[i].upgraded ? ic.writtenSubVersion : ic.subVersion);
    putBe16(descriptor, ic.spare);
  }
  // The length byte counts the whole descriptor, capped at 255; with two ICs that is 2 + 2 * 8 =
  // 18. The buffer is zeroed first, so a longer buffer ends in zeros and a shorter one gets a
  // truncated copy.
  descriptor[0] = static_cast<std::uint8_t>(std::min<std::size_t>(descriptor.size(), 255));
  std::memset(buffer, 0, length);
  std::memcpy(buffer, descriptor.data(), std::min(length, descriptor.size()));
  return true;
}

bool UpgradeController::setOutputReport(const std::uint8_t* buffer, std::size_t length) {
  std::lock_guard guard(mutex_);
  // Normal-mode output reports that do not start with the boot command are accepted and ignored.
  if (bootLoader_ || !options_.acceptsBootCommand || length < 6) return false;
  static constexpr std::uint8_t kBootCommand[] = {0xB0, 0x07, 0x4F, 0xF8};
  if (std::memcmp(buffer + 1, kBootCommand, sizeof kBootCommand) != 0) return true;
  // Byte 5 must count 0x10, 0x11, ... 0x14 over five boot commands in a row. A wrong value
  // restarts the count at 1 if it is 0x10, and at 0 otherwise.
  if (buffer[5] == 0x10 + bootCommandStep_) {
    if (++bootCommandStep_ == 5) {
      bootCommandStep_ = 0;
      scheduleRestart(Next::BootLoader);
    }
  } else {
    bootCommandStep_ = buffer[5] == 0x10 ? 1 : 0;
  }
  return true;
}

bool UpgradeController::writeOutputReport(const std::uint8_t* buffer, std::size_t length) {
  std::unique_lock lock(mutex_);
  if (!bootLoader_) return false;
  // reportCount_ counts boot-loader reports from 0, so unplugAtReport = 1 lets the first report
  // through and unplugs on the second. The lock is dropped before the host is called.
  if (options_.unplugAtReport && reportCount_++ == *options_.unplugAtReport) {
    lock.unlock();
    host().unplugSelf();
    return false;
  }
  return bootLoaderReport(buffer, length);
}

// An occurrence below zero matches every call. Otherwise a fault matches only the call whose
// zero-based count for that command equals it, counted before the increment. Data frames are
// counted as command 0.
bool UpgradeController::commandFault(std::uint8_t command, CommandFaultKind kind) {
  const int seen = commandCounts_[command];
  return std::any_of(options_.commandFaults.begin(), options_.commandFaults.end(),
                     [&](const CommandFault& fault) {
                       return fault.command == command && fault.kind == kind &&
                              (fault.occurrence < 0 || fault.occurrence == seen);
                     });
}

bool UpgradeController::bootLoaderReport(const std::uint8_t* report, std::size_t length) {
  if (length < kReportSize) return false;

  // While data frames are pending, each full frame is taken as page data, even if it looks like a
  // command header.
  if (pendingDataReports_ > 0) {
    if (commandFault(0, CommandFaultKind::RefuseSend)) return false;
    ++commandCounts_[0];
    pageBuffer_.insert(pageBuffer_.end(), report + 1, report + 1 + kDataPerReport);
    --pendingDataReports_;
    return true;
  }
  // Frames without a valid header are accepted and have no effect.
  if (!isCommandHeader(report, length)) return true;  // stray data: ignored

  const std::uint8_t command = report[2];
  if (commandFault(command, CommandFaultKind::RefuseSend)) return false;
  // A lost reply still runs the command; only the answer is withheld.
  const bool loseReply = commandFault(command, CommandFaultKind::LoseReply) || options_.silent;
  ++commandCounts_[command];

  const UpgradeIcOptions& ic = options_.ics.at(static_cast<std::size_t>(currentIc_));
  IcState& state = ics_[static_cast<std::size_t>(currentIc_)];
  // Maps an address to a page index relative to baseAddress. Addresses below the base or past
  // pageCount pages give no page, and so does any address when pageSize is 0.
  const auto pageOf = [&](std::uint32_t address) -> std::optional<std::uint32_t> {
    if (address < ic.baseAddress || ic.pageSize == 0) return std::nullopt;
    std::uint32_t page = (address - ic.baseAddress) / ic.pageSize;
    if (page >= ic.pageCount) return std::nullopt;
    return page;
  };
  // A 128-byte page, for example, needs 2 frames.
  const int framesPerPage = static_cast<int>(ic.pageSize / kDataPerReport);

  std::vector<std::uint8_t> fields;
  switch (command) {
    case 0xE1: {
      // Once every page has been written in this session, the written version and sub-version are
      // reported, even before E6.
      const bool written = state.upgraded || wholeIcWritten(currentIc_);
      putBe16(fields, ic.updateId);
      putBe16(fields, written ? ic.writtenVersion : ic.version);
      putBe16(fields, written ? ic.writtenSubVersion : ic.subVersion);
      putBe16(fields, ic.spare);
      putBe16(fields, options_.protocol == BootProtocol::V2_0 ? 0x0235 : 0x0100);
      break;
    }
    case 0xE2:
      pageBuffer_.clear();
      pendingDataReports_ = framesPerPage;
      break;
    case 0xE3: {
      // E3 erases the addressed page and marks it unwritten. An address outside the IC leaves
      // addressedPage_ empty, so a later E4 writes nothing. In V2_0 the buffer filled after E2 is
      // kept for E4; in V1_0 E3 itself starts collecting data frames.
      addressedPage_ = pageOf(readLe32(report + 5));
      if (addressedPage_) {
        std::size_t offset = static_cast<std::size_t>(*addressedPage_) * ic.pageSize;
        std::fill_n(state.flash.begin() + static_cast<std::ptrdiff_t>(offset), ic.pageSize, 0xFF);
        state.writtenThisSession[*addressedPage_] = false;
      }
      if (options_.protocol == BootProtocol::V1_0) {
        pageBuffer_.clear();
        pendingDataReports_ = framesPerPage;
      }
      break;
    }
    case 0xE4:
      // E4 commits only if a page is addressed and exactly one page of data was collected; the
      // buffer is cleared either way.
      if (addressedPage_ && pageBuffer_.size() == ic.pageSize) {
        std::size_t offset = static_cast<std::size_t>(*addressedPage_) * ic.pageSize;
        std::copy(pageBuffer_.begin(), pageBuffer_.end(),
                  state.flash.begin() + static_cast<std::ptrdiff_t>(offset));
        state.writtenThisSession[*addressedPage_] = true;
      }
      pageBuffer_.clear();
      break;
    case 0xE5: {
      std::uint32_t address = readLe32(report + 5);
      // E5 sums pageSize bytes starting at the given address; wrongChecksumPage adds one to the
      // answer for that page.
      std::uint32_t sum = pageChecksum(currentIc_, address);
      std::optional<std::uint32_t> page = pageOf(address);
      if (page && options_.wrongChecksumPage == *page) sum += 1;
      putLe32(fields, sum);
      break;
    }
    case 0xE6: {
      // E6 marks the IC upgraded only if every one of its pages was written in this session.
      if (wholeIcWritten(currentIc_)) state.upgraded = true;
      const bool allUpdated = options_.allUpdatedAfterIc == currentIc_;
      if (allUpdated) {
        putLe32(fields, 0);
        fields.insert(fields.end(), std::begin(kAllUpdatedText), std::end(kAllUpdatedText));
      } else {
        fields.push_back(report[5]);
      }
      // Another IC is entered only when byte 5 is 0x11, the completion text was not sent and a
      // further IC exists; otherwise the restart goes to normal mode.
      const bool moreIcs = report[5] == 0x11 && !allUpdated &&
                           currentIc_ + 1 < static_cast<int>(options_.ics.size());
      scheduleRestart(moreIcs ? Next::NextIcBootLoader : Next::Normal);
      break;
    }
    default:
      break;
  }
  if (!loseReply) reply(command, fields);
  return true;
}

void UpgradeController::reply(std::uint8_t command, const std::vector<std::uint8_t>& fields) {
  std::vector<std::uint8_t> report(kReportSize, 0);
  // The reply mirrors the command header; fields beyond 60 bytes are cut off.
  report[0] = options_.reportId;
  report[1] = 0xA5;
  report[2] = command;
  report[3] = 0x5A;
  report[4] = static_cast<std::uint8_t>(command ^ 0xFF);
  std::copy_n(fields.begin(), std::min(fields.size(), kReportSize - 5), report.begin() + 5);
  host().emitInputReport(std::move(report));
}

std::uint32_t UpgradeController::pageChecksum(int ic, std::uint32_t address) {
  const UpgradeIcOptions& options = options_.ics[static_cast<std::size_t>(ic)];
  const IcState& state = ics_[static_cast<std::size_t>(ic)];
  // Returns 0 for an address below the base or one whose page would run past the flash. The
  // address need not be page-aligned. For example, two frames of bytes 1..64 in a 128-byte page
  // sum to 4160.
  if (address < options.baseAddress) return 0;
  std::size_t offset = address - options.baseAddress;
  if (offset + options.pageSize > state.flash.size()) return 0;
  std::uint32_t sum = 0;
  for (std::size_t i = offset; i < offset + options.pageSize; ++i) sum += state.flash[i];
  return sum;
}

bool UpgradeController::wholeIcWritten(int ic) {
  const std::vector<bool>& written = ics_[static_cast<std::size_t>(ic)].writtenThisSession;
  // An IC with no pages never counts as wholly written.
  return !written.empty() && std::all_of(written.begin(), written.end(), [](bool w) { return w; });
}

void UpgradeController::beginBootSession() {
  // Clears pending data, the page buffer, the addressed page and every IC's written-this-session
  // marks.
  pendingDataReports_ = 0;
  pageBuffer_.clear();
  addressedPage_.reset();
  for (IcState& state : ics_)
    std::fill(state.writtenThisSession.begin(), state.writtenThisSession.end(), false);
}

void UpgradeController::scheduleRestart(Next next) {
  // Only one restart can be pending at a time; later triggers are ignored until restart runs.
  if (restartPending_) return;
  restartPending_ = true;
  // The timer holds a weak pointer, so it does nothing if the controller is destroyed first. The
  // clock is kept so the destructor can cancel the timer.
  std::weak_ptr<UpgradeController> weak = weak_from_this();
  clock_ = &host().clock();
  timers_.push_back(clock_->schedule(options_.leaveAfterMs, [weak, next] {
    if (std::shared_ptr<UpgradeController> self = weak.lock()) self->restart(next);
  }));
}

void UpgradeController::restart(Next next) {
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
  {
    std::lock_guard guard(mutex_);
    restartPending_ = false;
    ++restartCount_;
    knockStep_ = 0;
    bootCommandStep_ = 0;
    switch (next) {
      case Next::BootLoader:
        bootLoader_ = true;
        currentIc_ = 0;
        break;
      case Next::NextIcBootLoader:
        bootLoader_ = true;
        // Clamped to the last IC.
        currentIc_ = std::min(currentIc_ + 1, static_cast<int>(ics_.size()) - 1);
        break;
      case Next::Normal:
        // An IC whose flash was left incomplete has no application to start.
        bootLoader_ =
            !ics_[static_cast<std::size_t>(currentIc_)].upgraded &&
            std::any_of(ics_[static_cast<std::size_t>(currentIc_)].writtenThisSession.begin(),
                        ics_[static_cast<std::size_t>(currentIc_)].writtenThisSession.end(),
                        [](bool w) { return w; });
        break;
    }
    // Runs after the choice above, because the Normal case reads this session's written marks.
    beginBootSession();
    vendorId = bootLoader_ ? options_.bootVendorId : options_.normalVendorId;
    productId = bootLoader_ ? options_.bootProductId : options_.normalProductId;
  }
  // The host calls are made after the lock is released.
  if (options_.neverComesBack) {
    host().unplugSelf();
  } else {
    host().reenumerate(vendorId, productId, options_.restartDelayMs);
  }
}

Bytes UpgradeController::reportDescriptor() {
  // Input and output reports of 64 bytes share one report id; with id 0 the descriptor summary
  // shows first output id 0.
  return VendorDescriptor(
      {{ReportKind::Input, options_.reportId, 64}, {ReportKind::Output, options_.reportId, 64}});
}

}  // namespace sim
