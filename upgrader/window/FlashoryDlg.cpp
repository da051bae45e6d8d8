/*
 * Runs the upgrader's window logic: holding controllers in normal and boot-loader mode, and
 * driving a firmware update through the work thread. OnInitDialog reads the log settings,
 * subscribes to bus notifications, loads the configuration and package, starts the work thread and
 * scans for devices. A click switches normal-mode devices into their boot loader. A 100 ms timer
 * then matches boot-loader slots to package ICs and posts one job at a time, while a watch timer
 * ends a silent job. The work thread reports back through gate_.
 */
#include "upgrader/window/FlashoryDlg.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "platform/build_settings.h"
#include "platform/timing.h"
#include "upgrader/device_link/BootLoaderEntry.h"
#include "upgrader/device_link/DeviceManager.h"
#include "upgrader/device_link/FindUpgradeDevice.h"
#include "upgrader/device_link/VersionCheck.h"
#include "upgrader/device_link/VersionText.h"
#include "upgrader/device_link/WorkThread.h"
#include "upgrader/log/log.h"
#include "upgrader/window/ParseVidPid.h"
#include "upgrader/window/StaffComputer.h"

namespace upgrader {

namespace {

constexpr char kApplicationName[] = "Flashory";
constexpr char kErrorCaption[] = "Error";
constexpr char kSuccessCaption[] = "Update OK";
constexpr char kNoDeviceText[] = "No Device";

std::string lowerCase(const std::string& text) {
  std::string lower = text;
  // The cast to unsigned char keeps std::tolower defined for bytes above 127.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

}  // namespace

// Carries the bus's notifications, from whatever thread the bus calls them
// on, to the window thread, and stops doing so once the window is going away.
struct CFlashoryDlg::NotificationForwarder {
  std::mutex mutex;
  CFlashoryDlg* window = nullptr;

  // Holding the mutex makes Forward and Detach exclusive: once Detach has returned, no new Post
  // can target the window. The lambda captures the change and the path by value, so the queued
  // call owns its own copy.
  void Forward(hid::Change change, const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex);
    if (window == nullptr) return;
    CFlashoryDlg* target = window;
    target->gate_.Post([target, change, path] { target->OnDeviceChange(change, path); });
  }
  void Detach() {
    std::lock_guard<std::mutex> lock(mutex);
    window = nullptr;
  }
};

CFlashoryDlg::CFlashoryDlg(FlashoryView& view, FlashoryServices services)
    : view_(view), services_(std::move(services)), gate_(view) {}

CFlashoryDlg::~CFlashoryDlg() {
  // Calling OnDestroy here covers a window that was never closed through done(); a second call
  // only returns the stored result.
  OnDestroy();
  // The work thread still runs a job on this window's records; the owner
  // should have ended the process already. Never free them under it.
  if (threadStillRunning_) std::_Exit(3);
}

bool CFlashoryDlg::OnInitDialog() {
  const LogSettings settings = ReadLogSettings(LogConfigPath());
  // The settings can only switch printing on; a false value leaves g_isLogPrint as it was.
  if (settings.isLogPrint) g_isLogPrint = true;
  StartLogFile();
  isCfgShowSubVer = settings.isShowSubVer;
  isZemrikEmpN = IsStaffComputerName(services_.computerName, settings::StaffComputerPrefix);
  WriteLog(__FILE__, "OnInitDialog", 144, "isZemrikEmpN:%d,isCfgShowSubVer:%d",
           isZemrikEmpN ? 1 : 0, isCfgShowSubVer ? 1 : 0);

  m_updating = false;
  m_updatingRemove = false;
  m_updatingRemoveRecordTime = 0;
  view_.SetControlText(kDeviceVersionId, "");

  // Subscribing happens before the scan at the end of this method, so a device that arrives while
  // the scan runs is still reported.
  RegisterHidNotification();

  const PackageLoadView loadView{
      [this](const std::string& text) { view_.MessageBox(text, kApplicationName); },
      [this](const std::string& caption) { view_.SetCaption(caption); }};
  // The result is not kept: failures reach the user through loadView's message box, and only
  // packageLoaded_ later gates the Update button.
  LoadUpgradeConfig(m_config, services_.resources, loadView);
  packageLoaded_ = LoadUpdatePackage(m_config, icImages_, services_.resources, loadView);
  // Must follow the configuration load. It zeroes any normal-mode pair that is also a boot-loader
  // id, since OnDeviceChange tests normal ids first and would otherwise take a boot-loader device
  // for a normal one.
  ClearReservedIds();

  m_context.config = &m_config;
  // One entry per usable IC; 0 means that IC has not been written yet in this run.
  m_context.icDone.assign(UsableIcCount(m_config), 0);
  m_context.window = static_cast<UpgradeWindowSink*>(this);
  m_context.currentIc = 0;
  // The thread gets m_context by reference, so every field of the context is filled in before it
  // starts.
  m_workThread = std::make_unique<CWorkThread>(m_context);

  view_.SetControlText(kPackageVersionId, PackageVersionText(m_config, subVersionDisplay()));
  view_.SetProgressRange(0, ProgressUpperBound(m_config));
  view_.SetProgressPos(0);

  InitialScan();
  view_.SetTimer(kUpdateTimerId, 100);
  initialised_ = true;
  return true;
}

bool CFlashoryDlg::WorkThreadBusy() const {
  return m_workThread && !m_workThread->IsIdle();
}

bool CFlashoryDlg::OnDestroy() {
  // A repeated call changes nothing and returns the result of the first one.
  if (destroyed_) return !threadStillRunning_;
  destroyed_ = true;
  // The timers and the notifications are stopped first, so no tick or device change reaches the
  // behaviour while the work thread is being ended.
  view_.KillTimer(kUpdateTimerId);
  view_.KillTimer(kWritingWatchTimerId);
  UnregisterHidNotification();
  // From here on a message of the work thread is answered at once.
  gate_.Close();
  if (m_workThread) {
    m_workThread->PostQuit();
    // A thread that is not inside a job is only leaving its loop: joining it
    // costs nothing. One still inside a job is left to the process's end.
    if (!m_workThread->WaitForExit(kThreadEndWaitMs) && m_workThread->IsJobRunning()) {
      // Still inside a job. Its handle and buffers must stay valid until the
      // process ends it, so the thread object is left to the process exit.
      threadStillRunning_ = true;
      (void)m_workThread.release();
    } else {
      m_workThread.reset();
    }
  }
  // True means the work thread is gone. On false, CFlashoryApp ends the process before the
  // window's records are freed.
  return !threadStillRunning_;
}

void CFlashoryDlg::RegisterHidNotification() {
  // Without a bus there are no notifications; the initial scan and the rescans in OnTimer also do
  // nothing then.
  if (services_.bus == nullptr) return;
  forwarder_ = std::make_shared<NotificationForwarder>();
  forwarder_->window = this;
  notificationToken_ = services_.bus->subscribe(
      [forwarder = forwarder_](hid::Change change, const std::string& path) {
        forwarder->Forward(change, path);
      });
}

void CFlashoryDlg::UnregisterHidNotification() {
  if (forwarder_) forwarder_->Detach();
  // A token of -1 marks no subscription, so calling this a second time skips unsubscribe.
  if (services_.bus != nullptr && notificationToken_ >= 0) {
    services_.bus->unsubscribe(notificationToken_);
  }
  notificationToken_ = -1;
}

std::string CFlashoryDlg::ModelName() const {
  return m_config.modelNameUtf8();
}

// ---------------------------------------------------------------------------
// Device arrival and removal

void CFlashoryDlg::ClearReservedIds() {
  for (UsbIdPair& pair : m_config.normalModeIds) {
    if (IsBootLoaderId(pair.vendorId, pair.productId)) pair = UsbIdPair{};
  }
}

bool CFlashoryDlg::IsNormalId(std::uint16_t vendorId, std::uint16_t productId) const {
  // A zeroed pair is compared too; it then matches a path without ids, which
  // the tables refuse because every free slot holds 0 / 0.
  return std::any_of(m_config.normalModeIds.begin(), m_config.normalModeIds.end(),
                     [&](const UsbIdPair& pair) {
                       return pair.vendorId == vendorId && pair.productId == productId;
                     });
}

bool CFlashoryDlg::IsBootLoaderId(std::uint16_t vendorId, std::uint16_t productId) const {
  return upgrader::IsBootLoaderId(m_config, vendorId, productId);
}

bool CFlashoryDlg::OnDeviceChange(hid::Change change, const std::string& devicePath) {
  // The path is lower-cased before parsing and comparing, because the slots store their devicePath
  // in lower case.
  const std::string path = lowerCase(devicePath);
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
  ParseVidPid(path, vendorId, productId);

  if (change == hid::Change::Arrival) {
    if (IsNormalId(vendorId, productId)) {
      WriteLog(__FILE__, "OnDeviceChange", 607, "Vid:0x%X,Pid:0x%X", vendorId, productId);
      return NormalDeviceArrival(path);
    }
    if (IsBootLoaderId(vendorId, productId)) {
      WriteLog(__FILE__, "OnDeviceChange", 624, "Vid:0x%X,Pid:0x%X", vendorId, productId);
      return UpdateDeviceArrival(path);
    }
    // A device with any other ids is ignored, and true is still returned.
    return true;
  }

  if (IsNormalId(vendorId, productId)) {
    // Normal slots are only used on the window thread, so they are reset without
    // updateSlotsMutex_; m_hUpdate is also read by FindUpdateSlotDevice on the work thread.
    for (DeviceSlot& slot : m_hNormal) {
      if (!slot.holdsDevice() || slot.devicePath != path) continue;
      slot.Reset();
      if (!m_updating) ShowNoDevice();
      return true;
    }
  }
  if (IsBootLoaderId(vendorId, productId)) {
    for (DeviceSlot& slot : m_hUpdate) {
      if (!slot.holdsDevice() || slot.devicePath != path) continue;
      {
        std::lock_guard<std::mutex> lock(updateSlotsMutex_);
        slot.Reset();
      }
      if (!m_updating) {
        ShowNoDevice();
      } else {
        if (!m_updatingRemove) {
          WriteLog(__FILE__, "OnDeviceChange", 682, "Device remove m_updatingRemove==true");
        }
        // During a run a removal changes nothing on screen. It only sets the flag that OnTimer
        // uses to choose between kWaitTicksAfterLoss and kWaitTicks, and to rescan at kRescanTick.
        m_updatingRemove = true;
      }
      break;
    }
  }
  return true;
}

void CFlashoryDlg::ShowNoDevice() {
  view_.SetControlText(kDeviceNameId, kNoDeviceText);
  view_.SetControlText(kDeviceVersionId, "");
  view_.SetProgressPos(0);
  view_.EnableControl(kUpdateButtonId, false);
}

bool CFlashoryDlg::UpdateDeviceArrival(const std::string& devicePath) {
  std::shared_ptr<hid::Device> device =
      services_.bus != nullptr ? services_.bus->open(devicePath) : nullptr;
  if (!device) {
    WriteLog(__FILE__, "UpdateDeviceArrival", 731, "Open device failure!");
    return false;
  }

  DeviceFirmwareInfo info;
  // A single firmware record is asked for in report mode; the version text and the device's update
  // id are both derived from it.
  QueryDeviceFirmware(*device, std::span<DeviceFirmwareInfo>(&info, 1), kReportMode, 1);
  std::uint16_t updateId = 0;
  const std::string text = BootLoaderVersionText(m_config, info, subVersionDisplay(), &updateId);

  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
  ParseVidPid(devicePath, vendorId, productId);
  for (const DeviceSlot& slot : m_hUpdate) {
    // Free slots take part too: they read 0 / 0 / 0.
    if (slot.vendorId == vendorId && slot.productId == productId && slot.updateId == updateId) {
      return false;  // already held; the new handle closes here
    }
  }
  // Only the first free slot is filled. When all kDeviceSlotCount slots are taken, nothing is
  // stored and the handle closes at return.
  for (DeviceSlot& slot : m_hUpdate) {
    if (slot.holdsDevice()) continue;
    // The lock covers all five fields, so FindUpdateSlotDevice never sees a slot half written.
    std::lock_guard<std::mutex> lock(updateSlotsMutex_);
    slot.hidDevice = device;
    slot.devicePath = devicePath;
    slot.vendorId = vendorId;
    slot.productId = productId;
    slot.updateId = updateId;
    break;
  }

  // During a run the screen keeps its state; the new update id is only logged, and OnTimer picks
  // up the filled slot.
  if (!m_updating) {
    view_.SetControlText(kDeviceNameId, ModelName());
    view_.SetControlText(kDeviceVersionId, text);
    view_.EnableControl(kUpdateButtonId, true);
  } else {
    WriteLog(__FILE__, "UpdateDeviceArrival", 785, "Device arrival FwUpdateId:0x%X", updateId);
  }
  return true;
}

bool CFlashoryDlg::NormalDeviceArrival(const std::string& devicePath) {
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
  ParseVidPid(devicePath, vendorId, productId);
  for (const DeviceSlot& slot : m_hNormal) {
    // Only the ids are compared, not the path, so a second controller with the same ids is
    // ignored. A free 0 / 0 slot also refuses a path that yields no ids.
    if (slot.vendorId == vendorId && slot.productId == productId) return false;
  }

  std::shared_ptr<hid::Device> device =
      services_.bus != nullptr ? services_.bus->open(devicePath) : nullptr;
  // Cleared before the open is checked, so a failed open still leaves no device records for the
  // next version check.
  m_deviceInfos.clear();
  if (!device) return false;

  const std::uint32_t count = UsableIcCount(m_config);
  std::vector<DeviceFirmwareInfo> records(count);
  // Asks for one record per usable IC, in string mode; NormalModeVersionText fills m_deviceInfos
  // from these records.
  QueryDeviceFirmware(*device, records, kStringMode, static_cast<int>(count));
  const std::string text =
      NormalModeVersionText(m_config, records, subVersionDisplay(), &m_deviceInfos);

  for (DeviceSlot& slot : m_hNormal) {
    if (slot.holdsDevice()) continue;
    slot.hidDevice = device;
    slot.devicePath = devicePath;
    slot.vendorId = vendorId;
    slot.productId = productId;
    slot.updateId = 0;
    break;
  }

  view_.SetControlText(kDeviceNameId, ModelName());
  view_.SetControlText(kDeviceVersionId, text);
  view_.EnableControl(kUpdateButtonId, true);
  return true;
}

void CFlashoryDlg::ScanForDevice(std::uint16_t vendorId, std::uint16_t productId, int mode,
                                 bool updateMode) {
  if (services_.bus == nullptr) return;
  std::string path;
  std::unique_ptr<hid::Device> found =
      FindUpgradeDevice(*services_.bus, vendorId, productId, m_config, path, mode);
  if (!found) return;
  // The search handle is dropped, so the device takes the same path as a bus notification and is
  // opened once more by the arrival method.
  found.reset();  // the registration opens the device again by its path
  if (updateMode) {
    UpdateDeviceArrival(path);
  } else {
    NormalDeviceArrival(path);
  }
}

void CFlashoryDlg::ScanUpdateDevices() {
  // The two fixed boot product ids under the maker's vendor id are always searched; the configured
  // update-mode pair is searched only when both of its ids are set.
  ScanForDevice(settings::MakerVendorId, kBootProductId, kReportMode, true);
  ScanForDevice(settings::MakerVendorId, kBootProductIdAlt, kReportMode, true);
  if (m_config.updateModeId.bothSet()) {
    ScanForDevice(m_config.updateModeId.vendorId, m_config.updateModeId.productId, kReportMode,
                  true);
  }
}

void CFlashoryDlg::InitialScan() {
  ScanUpdateDevices();
  // The first normal pair is searched even when it is zero.
  const UsbIdPair& first = m_config.normalModeIds[0];
  ScanForDevice(first.vendorId, first.productId, kStringMode, false);
  for (std::size_t i = 1; i < m_config.normalModeIds.size(); ++i) {
    const UsbIdPair& pair = m_config.normalModeIds[i];
    if (pair.bothSet()) ScanForDevice(pair.vendorId, pair.productId, kStringMode, false);
  }
}

// ---------------------------------------------------------------------------
// The update run

void CFlashoryDlg::OnBnClickedUpdateButton() {
  if (m_updating) return;
  // Without a package that passed its checks there is nothing to write: no
  // controller is switched into its boot loader for it.
  if (!packageLoaded_) {
    view_.MessageBox(kPackageLoadFailedText, kErrorCaption);
    return;
  }

  // A device already held in boot-loader mode needs no switching or version check, so the run
  // starts at once.
  const bool heldInUpdateMode =
      std::any_of(m_hUpdate.begin(), m_hUpdate.end(),
                  [](const DeviceSlot& slot) { return slot.holdsDevice(); });
  if (heldInUpdateMode) {
    BeginRun(1046);
    return;
  }

  const bool newer = PackageIsNewer(m_config, m_deviceInfos,
                                    [](std::uint32_t packageValue, std::uint32_t deviceValue) {
                                      WriteLog(__FILE__, "OnBnClickedUpdateButton", 1090,
                                               "pkgVer:%x,devVer:%x", packageValue, deviceValue);
                                    });
  // Holding Shift during the click accepts a package that is not newer than the device.
  if (!newer && !view_.IsShiftKeyHeld()) {
    view_.MessageBox(kVersionRefusedText, kErrorCaption);
    return;
  }

  // Each held normal device is switched into its boot loader. The run itself continues in OnTimer,
  // once a matching boot-loader slot is held.
  m_context.upgradeResults.clear();
  for (DeviceSlot& slot : m_hNormal) {
    if (!slot.holdsDevice()) continue;
    // The slot may let go of the handle while the entry runs (a removal is
    // only handled later, but keep the handle alive for the call anyway).
    std::shared_ptr<hid::Device> device = slot.hidDevice;
    if (!EnterBootLoader(*device, *services_.playerSlots)) {
      WriteLog(__FILE__, "OnBnClickedUpdateButton", 1124, "bootLoader failure.");
    } else if (!m_updating) {
      BeginRun(1114);
    }
  }
}

// logLine is only the line number written into the log record.
void CFlashoryDlg::BeginRun(int logLine) {
  WriteLog(__FILE__, "OnBnClickedUpdateButton", logLine, "升级开始.");
  m_updating = true;
  RenewLogFileIfLargerThan(kLogRenewBytes);
  // The button stays disabled until a later device arrival outside a run enables it again.
  view_.EnableControl(kUpdateButtonId, false);
  view_.SetProgressPos(0);
  m_context.progressCounter = 0;
  m_context.upgradeResults.clear();
}

void CFlashoryDlg::OnTimer(int timerId) {
  // Watch timer: a job that sends no message within kSilentJobLimitMs is ended as if the device
  // had been removed.
  if (timerId == kWritingWatchTimerId) {
    if (!m_updating) {
      EndJobWatch();
      return;
    }
    if (timing::nowMs() - lastJobMessageMs_ > kSilentJobLimitMs) {
      EndJobWatch();
      jobInFlight_.store(false, std::memory_order_release);
      WriteLog(__FILE__, "OnTimer", 1220, "job silent for %u ms",
               static_cast<unsigned>(kSilentJobLimitMs));
      // Called directly, on the window thread, with an empty result list, so the run ends exactly
      // as a failed job would end it.
      OnUpgradeResultStatus(UpgradeStatus::Failed, UpgradeError::DeviceRemoved, {});
    }
    return;
  }
  if (timerId != kUpdateTimerId) return;
  if (!m_updating) return;

  // Each tick, held boot-loader slots are scanned in order and the first IC whose update id
  // matches and whose icDone entry is 0 gets a job. Only one job starts per tick.
  const std::uint32_t count = UsableIcCount(m_config);
  for (int slotIndex = 0; slotIndex < kDeviceSlotCount; ++slotIndex) {
    const DeviceSlot& slot = m_hUpdate[static_cast<std::size_t>(slotIndex)];
    if (!slot.holdsDevice()) continue;
    for (std::uint32_t ic = 0; ic < count; ++ic) {
      // The size check avoids reading past icDone when it is shorter than the IC count.
      const int done = ic < m_context.icDone.size() ? m_context.icDone[ic] : 0;
      if (slot.updateId == m_config.icUpdateId[ic] && done == 0) {
        StartJob(slotIndex, ic);
        return;
      }
      WriteLog(__FILE__, "OnTimer", 1179,
               "Device UpdateId:%X Package UpdateId:%X Checked Update:%d ", slot.updateId,
               m_config.icUpdateId[ic], done);
    }
    WriteLog(__FILE__, "OnTimer", 1187, "未找到符合升级条件！的ID");
  }

  if (!m_updatingRemove) WriteLog(__FILE__, "OnTimer", 1207, "m_updatingRemove==false");
  // The count is compared with kWaitTicksAfterLoss when the device left during the run, and with
  // kWaitTicks when it never appeared; each tick is about 100 ms.
  const bool lostAndLate = m_updatingRemove && m_updatingRemoveRecordTime > kWaitTicksAfterLoss;
  const bool neverSeen = !m_updatingRemove && m_updatingRemoveRecordTime > kWaitTicks;
  if (lostAndLate || neverSeen) {
    view_.KillTimer(kUpdateTimerId);
    m_updatingRemoveRecordTime = 0;
    m_updatingRemove = false;
    if (lostAndLate) {
      WriteLog(__FILE__, "OnTimer", 1201, "m_updatingRemove && m_updatingRemoveRecordTime>60");
    } else {
      WriteLog(__FILE__, "OnTimer", 1213, "m_updatingRemoveRecordTime > 62");
    }
    OnUpgradeResultStatus(UpgradeStatus::Failed, UpgradeError::DeviceRemoved, {});
    return;
  }

  // The count only grows on ticks that start no job; StartJob and a result reset it to 0.
  ++m_updatingRemoveRecordTime;
  if (m_updatingRemove && m_updatingRemoveRecordTime == kRescanTick &&
      !m_hUpdate[0].holdsDevice()) {
    // The rescan happens once, at kRescanTick, and only while slot 0 holds no device; the devices
    // it finds join the next ticks.
    ScanUpdateDevices();
  }
}

void CFlashoryDlg::StartJob(int slot, std::uint32_t ic) {
  // currentIc is set before the job is posted, so the work thread reads the matching IC.
  m_context.currentIc = static_cast<int>(ic);
  jobInFlight_.store(true, std::memory_order_release);
  m_workThread->PostUpgradeJob(m_hUpdate[static_cast<std::size_t>(slot)].updateId, icImages_[ic]);
  m_updatingRemove = false;
  m_updatingRemoveRecordTime = 0;
  // Stopping the 100 ms timer keeps a second job from starting; OnUpgradeIcDoneMessage or a result
  // starts it again.
  view_.KillTimer(kUpdateTimerId);
  WriteLog(__FILE__, "OnTimer", 1183,
           "Device UpdateId Id与Package UpdateId相等且未升过级,进入升级");
  // The silence clock starts now, so the watch timer measures from the moment the job was posted.
  lastJobMessageMs_ = timing::nowMs();
  view_.SetTimer(kWritingWatchTimerId, kSilentJobCheckMs);
}

void CFlashoryDlg::EndJobWatch() {
  view_.KillTimer(kWritingWatchTimerId);
}

void CFlashoryDlg::OnUpgradeProgressMessage(int position) {
  // Each message from the job resets the silence clock that the watch timer checks.
  lastJobMessageMs_ = timing::nowMs();
  view_.SetProgressPos(position);
}

void CFlashoryDlg::OnUpgradeIcDoneMessage() {
  lastJobMessageMs_ = timing::nowMs();
  EndJobWatch();
  // After the pause the 100 ms timer runs again, so OnTimer can match the next IC or the next
  // slot.
  timing::sleepMs(kIcDonePauseMs);
  view_.SetTimer(kUpdateTimerId, 100);
  jobInFlight_.store(false, std::memory_order_release);
}

void CFlashoryDlg::OnUpgradeResultStatus(UpgradeStatus status, UpgradeError error,
                                         const UpgradeResultList& results) {
  lastJobMessageMs_ = timing::nowMs();
  EndJobWatch();
  view_.SetTimer(kUpdateTimerId, 100);
  timing::sleepMs(kResultPauseMs);
  m_updating = false;
  m_updatingRemoveRecordTime = 0;
  // Zeroing icDone makes a later run write every IC again.
  std::fill(m_context.icDone.begin(), m_context.icDone.end(), 0);

  if (status == UpgradeStatus::Succeeded) {
    view_.MessageBox(UpdateSucceededText(results, subVersionDisplay()), kSuccessCaption);
  } else if (status == UpgradeStatus::Failed) {
    // A failed job ends with its result; nothing more comes from it.
    jobInFlight_.store(false, std::memory_order_release);
    ShowFailure(error);
  }
  WriteLog(__FILE__, "OnUpgradeResultStatus", 1033, "升级结束.");
}

void CFlashoryDlg::ShowFailure(UpgradeError error) {
  const std::optional<std::string> text = UpgradeErrorText(static_cast<int>(error));
  // An error with no text ends the run without a message box.
  if (!text) return;
  if (error != UpgradeError::DeviceRemoved) {
    view_.MessageBox(*text, kErrorCaption);
    return;
  }
  // A removal also clears the device texts and logs the handle of each boot-loader slot.
  view_.SetControlText(kDeviceNameId, kNoDeviceText);
  view_.SetControlText(kDeviceVersionId, "");
  view_.MessageBox(*text, kErrorCaption);
  WriteLogText(__FILE__, "OnUpgradeResultStatus", 1022, *text);
  for (int slot = 0; slot < kDeviceSlotCount; ++slot) {
    // An empty slot is written as 0 (the C library would print "(nil)").
    const void* handle = m_hUpdate[static_cast<std::size_t>(slot)].hidDevice.get();
    if (handle == nullptr) {
      WriteLog(__FILE__, "OnUpgradeResultStatus", 1026, "m_hUpdate[%d].hidDevice=0", slot);
    } else {
      WriteLog(__FILE__, "OnUpgradeResultStatus", 1026, "m_hUpdate[%d].hidDevice=%p", slot, handle);
    }
  }
}

// ---------------------------------------------------------------------------
// Messages of the work thread (called on the work thread)

void CFlashoryDlg::OnUpgradeProgress(int position) {
  // Progress reaches the bar only through the window thread.
  gate_.RunAndWait([this, position] { OnUpgradeProgressMessage(position); });
}

void CFlashoryDlg::OnUpgradeResult(UpgradeStatus status, UpgradeError error,
                                   const UpgradeResultList& results) {
  // A copy: once the gate is closed the call may run after this returns.
  gate_.RunAndWait(
      [this, status, error, results] { OnUpgradeResultStatus(status, error, results); });
}

void CFlashoryDlg::OnUpgradeIcDone() {
  gate_.RunAndWait([this] { OnUpgradeIcDoneMessage(); });
}

std::shared_ptr<hid::Device> CFlashoryDlg::FindUpdateSlotDevice(std::uint16_t updateId) {
  {
    std::lock_guard<std::mutex> lock(updateSlotsMutex_);
    for (const DeviceSlot& slot : m_hUpdate) {
      // A copy of the shared handle is returned, so the device stays open for the job even if
      // OnDeviceChange resets the slot meanwhile. The lock pairs with the writers in
      // OnDeviceChange and UpdateDeviceArrival.
      if (slot.holdsDevice() && slot.updateId == updateId) return slot.hidDevice;
    }
  }
  // The job is dropped without a message; the window's silent-job limit ends
  // the run.
  jobInFlight_.store(false, std::memory_order_release);
  return nullptr;
}

}  // namespace upgrader
