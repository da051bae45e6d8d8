#include "upgrader/device_link/DeviceManager.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/timing.h"
#include "upgrader/log/log.h"

namespace upgrader {

namespace {

// The log lines of the two protocols differ only in their numbers.
struct ProtocolLog {
  const char* function;
  int startLine;
  int checksumErrorLine;  // then +1 and +2 for the package's and the device's values
  int icEndLine;
};
constexpr ProtocolLog kProtocol1Log{"DownLoadFirmware1_0", 758, 907, 965};
constexpr ProtocolLog kProtocol2Log{"DownLoadFirmware2_0", 484, 627, 688};

// Logs bytes 1..12 of a frame as "[0x:a5],[0x:e1],..." after `prefix`.
void LogFrame(const char* function, int line, const char* prefix, const std::uint8_t* frame) {
  if (!g_isLogPrint.load(std::memory_order_relaxed)) return;
  std::string text = prefix;
  for (int i = 1; i <= 12; ++i) {
    char item[16];
    std::snprintf(item, sizeof item, "%s[0x:%x]", i == 1 ? "" : ",",
                  static_cast<unsigned>(frame[i]));
    text += item;
  }
  WriteLogText(__FILE__, function, line, text);
}

// Messages to the window; once a stop is requested the job says nothing more.
void SendProgress(UpgradeContext& context, const UpgradeJob& job) {
  if (job.Stopped() || context.window == nullptr) return;
  context.window->OnUpgradeProgress(context.progressCounter);
}

// One more step of the run is done: count it and show it.
void AdvanceProgress(UpgradeContext& context, const UpgradeJob& job) {
  ++context.progressCounter;
  SendProgress(context, job);
}

void SendFailure(UpgradeContext& context, const UpgradeJob& job, UpgradeError error) {
  if (job.Stopped() || context.window == nullptr) return;
  context.window->OnUpgradeResult(UpgradeStatus::Failed, error, context.upgradeResults);
}

void SendSuccess(UpgradeContext& context, const UpgradeJob& job) {
  if (job.Stopped() || context.window == nullptr) return;
  context.window->OnUpgradeResult(UpgradeStatus::Succeeded, UpgradeError::None,
                                  context.upgradeResults);
}

void SendIcDone(UpgradeContext& context, const UpgradeJob& job) {
  if (job.Stopped() || context.window == nullptr) return;
  context.window->OnUpgradeIcDone();
}

int IcCount(const UpgradeContext& context) {
  return context.config != nullptr ? static_cast<int>(context.config->icCount) : 0;
}

// Sends the framesPerPage data frames of `page`, without logging and without
// replies. A frame that cannot be written is logged by SendDataToDevice.
bool SendPageData(const UpgradeJob& job, std::uint32_t page) {
  std::span<const std::uint8_t> data = job.layout.pageData(page);
  std::array<std::uint8_t, kFrameSize> frame{};
  frame[0] = job.reportId;
  for (std::uint32_t f = 0; f < job.framesPerPage; ++f) {
    std::memcpy(frame.data() + 1, data.data() + static_cast<std::size_t>(f) * 64, 64);
    if (!SendDataToDevice(*job.device, frame.data(), false)) return false;
    if (job.Stopped()) return false;
  }
  return true;
}

// A command whose reply only has to arrive.
bool Command(const UpgradeJob& job, CommandFrame& frame, std::uint8_t command,
             std::uint32_t parameter1, std::uint32_t parameter2) {
  frame.Begin(command);
  frame.SetLe32(5, parameter1);
  frame.SetLe32(9, parameter2);
  return Transaction(*job.device, frame) && !job.Stopped();
}

enum class PageOutcome { Verified, Failed };

// Steps 0xE5 and the comparison, shared by both protocols. The checksum
// counts as read only when its reply arrived: a lost reply is a verification
// failure, never a pass.
PageOutcome VerifyPage(UpgradeContext& context, const UpgradeJob& job, const ProtocolLog& log,
                       CommandFrame& frame, std::uint32_t loopIndex, std::uint32_t page,
                       std::uint32_t& checksumSum) {
  frame.Begin(kCmdPageChecksum);
  frame.SetLe32(5, job.layout.pageAddress(page));
  frame.bytes[9] = 1;
  if (!SendDataToDevice(*job.device, frame.data(), true)) {
    SendFailure(context, job, UpgradeError::ChecksumReadFailed);
    return PageOutcome::Failed;
  }
  timing::sleepMs(1);
  frame.ClearPayload();
  std::size_t length = 0;
  // A reply too short to carry the checksum would read as 0 and pass a page
  // whose checksum is 0: it counts as no reply.
  const bool replied =
      ReadDataFromDevice(*job.device, frame.data(), &length) && length >= kPageChecksumReplySize;
  if (job.Stopped()) return PageOutcome::Failed;
  const std::uint32_t deviceChecksum = replied ? ParsePageChecksum(frame.view()) : 0;
  checksumSum += deviceChecksum;
  const std::uint32_t expected = job.layout.pageChecksum(page);
  if (!replied || deviceChecksum != expected) {
    WriteLog(__FILE__, log.function, log.checksumErrorLine, "CheckSum error!");
    WriteLog(__FILE__, log.function, log.checksumErrorLine + 1, "升级包中的第%d页CheckSum:0x%X",
             static_cast<int>(loopIndex), expected);
    WriteLog(__FILE__, log.function, log.checksumErrorLine + 2, "固件回应的CheckSum:0x%X",
             deviceChecksum);
    SendFailure(context, job, UpgradeError::ChecksumMismatch);
    return PageOutcome::Failed;
  }
  return PageOutcome::Verified;
}

// End of an IC up to the 0xE6 command: the 0xE1 query, progress, icDone, the
// result and, when every IC is done, the success message. False when the
// job ended here. `runComplete` tells whether the success was sent.
bool FinishIc(UpgradeContext& context, const UpgradeJob& job, const ProtocolLog& log,
              std::uint32_t checksumSum, bool& runComplete) {
  DeviceFirmwareInfo info;
  if (!QueryDeviceFirmware(*job.device, std::span(&info, 1), kReportMode, 1) || job.Stopped()) {
    SendFailure(context, job, UpgradeError::VersionQueryFailed);
    return false;
  }
  AdvanceProgress(context, job);
  const int icCount = IcCount(context);
  if (context.icDone.size() < static_cast<std::size_t>(icCount)) {
    context.icDone.resize(static_cast<std::size_t>(icCount), 0);
  }
  if (context.currentIc >= 0 &&
      static_cast<std::size_t>(context.currentIc) < context.icDone.size()) {
    context.icDone[static_cast<std::size_t>(context.currentIc)] = 1;
  }
  int done = 0;
  for (int i = 0; i < icCount; ++i) done += context.icDone[static_cast<std::size_t>(i)] != 0;
  context.upgradeResults.push_back(
      UpgradeResult{checksumSum, info.version, info.subVersion, job.showSubVersion});
  runComplete = done == icCount;
  if (runComplete) SendSuccess(context, job);
  WriteLog(__FILE__, log.function, log.icEndLine, "第%d个IC升级结束", context.currentIc + 1);
  return !job.Stopped();
}

// Sends 0xE6 with 0x12 (leave the boot loader) or 0x11 (more ICs follow).
bool SendEndOfIc(const UpgradeJob& job, CommandFrame& frame, bool lastIc) {
  frame.Begin(kCmdEndOfIc);
  frame.bytes[5] = lastIc ? 0x12 : 0x11;
  return SendDataToDevice(*job.device, frame.data(), true);
}

// A 0xE6 that cannot be sent leaves the controller in its boot loader. When
// the run has not been reported yet the window would otherwise wait for the
// IC forever, so the failure is reported with the exit code.
void EndOfIcNotSent(UpgradeContext& context, const UpgradeJob& job, bool runComplete) {
  if (!runComplete) SendFailure(context, job, UpgradeError::ExitFailed);
}

// The page loop order: 0..pageCount-1 without finalPage, then finalPage.
std::uint32_t PageAt(const UpgradeJob& job, std::uint32_t loopIndex) {
  return loopIndex == job.pageCount ? job.finalPage : loopIndex;
}

// The controller restarts after 0xE6; give it its 3000 ms (cut short by a
// stop request), then tell the window the IC is finished.
void RestartPauseThenIcDone(UpgradeContext& context, const UpgradeJob& job) {
  if (job.stop != nullptr) {
    job.stop->Pause(3000);
  } else {
    timing::sleepMs(3000);
  }
  SendIcDone(context, job);
}

}  // namespace

void CommandFrame::Begin(std::uint8_t command) {
  ClearPayload();
  bytes[1] = 0xA5;
  bytes[2] = command;
  bytes[3] = 0x5A;
  bytes[4] = static_cast<std::uint8_t>(command ^ 0xFF);
}

void CommandFrame::ClearPayload() {
  std::memset(bytes.data() + 1, 0, kFrameSize - 1);
}

void CommandFrame::SetLe32(std::size_t offset, std::uint32_t value) {
  for (std::size_t i = 0; i < 4 && offset + i < kFrameSize; ++i) {
    bytes[offset + i] = static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF);
  }
}

std::uint8_t GetOutputReportId(hid::Device& device) {
  return device.firstOutputReportId().value_or(0);
}

bool SendDataToDevice(hid::Device& device, const std::uint8_t* frame, bool logFrame) {
  if (logFrame) LogFrame("SendDataToDevice", 1012, "out data:", frame);
  if (!device.writeOutputReport(frame, kFrameSize)) {
    WriteLog(__FILE__, "SendDataToDevice", 1019, "Error code:0x%x",
             static_cast<unsigned>(device.lastError()));
    return false;
  }
  return true;
}

bool ReadDataFromDevice(hid::Device& device, std::uint8_t* buffer, std::size_t* length) {
  std::size_t count = 0;
  const hid::ReadResult result = device.readInputReport(buffer, kFrameSize, kReadTimeoutMs, &count);
  if (length != nullptr) *length = result == hid::ReadResult::Ok ? count : 0;
  if (result != hid::ReadResult::Ok) {
    int error = device.lastError();
    if (result == hid::ReadResult::Timeout) error = ETIMEDOUT;
    if (result == hid::ReadResult::Cancelled) error = ECANCELED;
    WriteLog(__FILE__, "ReadDataFromDevice", 1051, "Error code:0x%x", static_cast<unsigned>(error));
    return false;
  }
  LogFrame("ReadDataFromDevice", 1058, "In data:", buffer);
  return true;
}

bool Transaction(hid::Device& device, CommandFrame& frame, std::size_t* length) {
  if (!SendDataToDevice(device, frame.data(), true)) return false;
  timing::sleepMs(1);
  frame.ClearPayload();
  return ReadDataFromDevice(device, frame.data(), length);
}

bool QueryDeviceFirmware(hid::Device& device, std::span<DeviceFirmwareInfo> infos, int mode,
                         int count) {
  if (mode == kReportMode) {
    if (infos.empty()) return false;
    CommandFrame frame(GetOutputReportId(device));
    frame.Begin(kCmdFirmwareInfo);
    std::size_t length = 0;
    if (!Transaction(device, frame, &length) || length < kFirmwareReplySize) return false;
    infos[0] = ParseFirmwareReply(frame.view());
    return true;
  }
  std::array<std::uint8_t, 126> descriptor{};
  if (!device.getIndexedString(0xFF, descriptor.data(), descriptor.size())) {
    descriptor.fill(0);
    if (!device.getIndexedString(0xFE, descriptor.data(), descriptor.size())) return false;
  }
  const std::size_t entries =
      count > 0 ? std::min(infos.size(), static_cast<std::size_t>(count)) : 0;
  ParseFirmwareString(descriptor, infos.first(entries));
  return true;
}

void DownLoadFirmware1_0(UpgradeContext& context, const UpgradeJob& job) {
  const ProtocolLog& log = kProtocol1Log;
  WriteLog(__FILE__, log.function, log.startLine, "升级过程开始，1.0协议");
  CommandFrame frame(job.reportId);
  std::uint32_t checksumSum = 0;

  SendProgress(context, job);
  timing::sleepMs(1);

  // The final page is erased first, so an interrupted run leaves no
  // application that could start.
  if (!Command(job, frame, kCmdErasePage, job.layout.pageAddress(job.finalPage), job.finalPage)) {
    SendFailure(context, job, UpgradeError::EraseFailed);
    return;
  }
  if (!SendPageData(job, job.finalPage)) {
    SendFailure(context, job, UpgradeError::PageDataFailed);
    return;
  }

  for (std::uint32_t j = 0; j <= job.pageCount; ++j) {
    if (j == job.finalPage) continue;
    const std::uint32_t page = PageAt(job, j);
    if (!Command(job, frame, kCmdErasePage, job.layout.pageAddress(page), page)) {
      SendFailure(context, job, UpgradeError::EraseFailed);
      return;
    }
    if (!SendPageData(job, page)) {
      SendFailure(context, job, UpgradeError::PageDataFailed);
      return;
    }
    if (!Command(job, frame, kCmdWritePage, 0, 0)) {
      SendFailure(context, job, UpgradeError::FlashWriteFailed);
      return;
    }
    if (VerifyPage(context, job, log, frame, j, page, checksumSum) != PageOutcome::Verified) {
      return;
    }
    if (j < job.pageCount) {
      AdvanceProgress(context, job);
    }
  }

  bool runComplete = false;
  if (!FinishIc(context, job, log, checksumSum, runComplete)) return;
  const bool lastIc = IcCount(context) <= 1 || runComplete;
  if (!SendEndOfIc(job, frame, lastIc)) {
    EndOfIcNotSent(context, job, runComplete);
    return;
  }
  timing::sleepMs(1);
  frame.ClearPayload();
  ReadDataFromDevice(*job.device, frame.data());  // the reply carries nothing we need
  RestartPauseThenIcDone(context, job);
}

void DownLoadFirmware2_0(UpgradeContext& context, const UpgradeJob& job) {
  const ProtocolLog& log = kProtocol2Log;
  WriteLog(__FILE__, log.function, log.startLine, "升级过程开始，2.0协议");
  CommandFrame frame(job.reportId);
  std::uint32_t checksumSum = 0;

  SendProgress(context, job);
  timing::sleepMs(1);

  for (std::uint32_t j = 0; j <= job.pageCount; ++j) {
    if (j == job.finalPage) continue;
    const std::uint32_t page = PageAt(job, j);
    if (!Command(job, frame, kCmdPreparePage, 0xAB, 0)) {
      SendFailure(context, job, UpgradeError::PrepareFailed);
      return;
    }
    if (!SendPageData(job, page)) {
      SendFailure(context, job, UpgradeError::PageDataFailed);
      return;
    }
    if (!Command(job, frame, kCmdErasePage, job.layout.pageAddress(page),
                 job.layout.pageChecksum(page))) {
      SendFailure(context, job, UpgradeError::EraseFailed);
      return;
    }
    if (!Command(job, frame, kCmdWritePage, 0, 0)) {
      SendFailure(context, job, UpgradeError::FlashWriteFailed);
      return;
    }
    if (VerifyPage(context, job, log, frame, j, page, checksumSum) != PageOutcome::Verified) {
      return;
    }
    if (j < job.pageCount) {
      AdvanceProgress(context, job);
    }
  }

  bool runComplete = false;
  if (!FinishIc(context, job, log, checksumSum, runComplete)) return;
  const bool lastIc = IcCount(context) <= 1 || runComplete;
  if (!SendEndOfIc(job, frame, lastIc)) {
    EndOfIcNotSent(context, job, runComplete);
    return;
  }
  timing::sleepMs(1);
  frame.ClearPayload();
  std::size_t length = 0;
  if (ReadDataFromDevice(*job.device, frame.data(), &length) &&
      IsAllUpdatedReply(frame.view().first(length)) && !runComplete) {
    // The controller says its remaining ICs need nothing: the run has
    // succeeded with what was written so far.
    SendSuccess(context, job);
    if (!SendEndOfIc(job, frame, true)) return;
    frame.ClearPayload();
    ReadDataFromDevice(*job.device, frame.data());
  }
  RestartPauseThenIcDone(context, job);
}

}  // namespace upgrader
