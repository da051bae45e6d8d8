#pragma once

// The behaviour of the upgrader's main window (dialog 102): start-up, the
// tables of attached controllers, device arrival and removal, the update run
// with its timer, and the messages of the work thread. It talks to its window
// only through FlashoryView, so tests drive it without a display. Every
// handler runs on the window thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gamepad.h"
#include "platform/hid.h"
#include "upgrader/device_link/FirmwareReplies.h"
#include "upgrader/device_link/UpgradeJob.h"
#include "upgrader/device_link/UpgradeMessages.h"
#include "upgrader/device_link/UpgradeWindowSink.h"
#include "upgrader/package/resource_lookup.h"
#include "upgrader/package/update_package.h"
#include "upgrader/package/upgrade_config.h"
#include "upgrader/window/DeviceSlot.h"
#include "upgrader/window/FlashoryView.h"
#include "upgrader/window/WindowCallGate.h"

namespace upgrader {

class CWorkThread;

// What the window works with besides its view.
struct FlashoryServices {
  hid::Bus* bus = nullptr;                // the controllers
  gamepad::Slots* playerSlots = nullptr;  // the rumble knock of the boot-mode entry
  ResourceLookup resources;               // the embedded configuration and package
  std::string computerName;               // decides the staff-computer flag
};

class CFlashoryDlg final : private UpgradeWindowSink {
 public:
  // Pause of the window thread before the result of a run is shown, and
  // before the timer looks for the controller again after an IC.
  static constexpr std::uint32_t kResultPauseMs = 150;
  static constexpr std::uint32_t kIcDonePauseMs = 200;
  // A run gives up waiting for the controller after this many ticks.
  static constexpr int kWaitTicksAfterLoss = 60;
  static constexpr int kWaitTicks = 62;
  static constexpr int kRescanTick = 30;
  // A job that sends nothing for this long is taken as lost (the work thread
  // dropped it, or the device stopped answering for good): the run ends with
  // the removed-device result.
  static constexpr std::uint32_t kSilentJobLimitMs = 30000;
  static constexpr std::uint32_t kSilentJobCheckMs = 1000;
  // Above this size the log file is renewed when a run starts.
  static constexpr std::uintmax_t kLogRenewBytes = 0xA00000;

  CFlashoryDlg(FlashoryView& view, FlashoryServices services);
  ~CFlashoryDlg() override;
  CFlashoryDlg(const CFlashoryDlg&) = delete;
  CFlashoryDlg& operator=(const CFlashoryDlg&) = delete;

  // Start-up in the fixed order: settings and log, staff flag, notification
  // registration, configuration and package, the work thread, the package
  // version, the progress range, the initial scan and timer 1.
  bool OnInitDialog();

  // Teardown: timers, notifications, the work thread (asked to quit and
  // given kThreadEndWaitMs). Returns true when the thread ended in that time;
  // false means it is still inside a job and the process must end without
  // waiting for it (see WorkThreadStillRunning).
  bool OnDestroy();
  bool WorkThreadStillRunning() const { return threadStillRunning_; }
  static constexpr std::uint32_t kThreadEndWaitMs = 100;

  // Device notifications (marshalled onto the window thread).
  bool OnDeviceChange(hid::Change change, const std::string& devicePath);
  bool NormalDeviceArrival(const std::string& devicePath);
  bool UpdateDeviceArrival(const std::string& devicePath);
  void ClearReservedIds();
  void ShowNoDevice();

  // Button 1001, timers, and the work thread's messages.
  void OnBnClickedUpdateButton();
  void OnTimer(int timerId);
  void OnUpgradeProgressMessage(int position);
  void OnUpgradeIcDoneMessage();
  void OnUpgradeResultStatus(UpgradeStatus status, UpgradeError error,
                             const UpgradeResultList& results);

  // State, for the window and for tests.
  const UpgradeConfig& config() const { return m_config; }
  const IcImageBuffers& icImages() const { return icImages_; }
  const DeviceSlotTable& normalSlots() const { return m_hNormal; }
  const DeviceSlotTable& updateSlots() const { return m_hUpdate; }
  const std::vector<DeviceFirmwareInfo>& deviceInfos() const { return m_deviceInfos; }
  bool updating() const { return m_updating; }
  bool updatingRemove() const { return m_updatingRemove; }
  int updatingRemoveRecordTime() const { return m_updatingRemoveRecordTime; }
  bool staffComputer() const { return isZemrikEmpN; }
  bool subVersionDisplay() const { return isZemrikEmpN || isCfgShowSubVer; }
  const UpgradeContext& context() const { return m_context; }
  // A job was handed to the work thread and has not ended as far as the
  // window knows (no result, no end of its IC, not dropped).
  bool JobInFlight() const { return jobInFlight_.load(std::memory_order_acquire); }
  // The work thread has a job queued or running.
  bool WorkThreadBusy() const;

 private:
  // UpgradeWindowSink: called on the work thread, handed to the window thread.
  void OnUpgradeProgress(int position) override;
  void OnUpgradeResult(UpgradeStatus status, UpgradeError error,
                       const UpgradeResultList& results) override;
  void OnUpgradeIcDone() override;
  std::shared_ptr<hid::Device> FindUpdateSlotDevice(std::uint16_t updateId) override;

  void RegisterHidNotification();
  void UnregisterHidNotification();
  void InitialScan();
  void ScanUpdateDevices();
  void ScanForDevice(std::uint16_t vendorId, std::uint16_t productId, int mode, bool updateMode);
  bool IsNormalId(std::uint16_t vendorId, std::uint16_t productId) const;
  bool IsBootLoaderId(std::uint16_t vendorId, std::uint16_t productId) const;
  void BeginRun(int logLine);
  void StartJob(int slot, std::uint32_t ic);
  void EndJobWatch();
  void ShowFailure(UpgradeError error);
  std::string ModelName() const;

  FlashoryView& view_;
  FlashoryServices services_;
  WindowCallGate gate_;

  UpgradeConfig m_config;
  IcImageBuffers icImages_;
  bool packageLoaded_ = false;  // the package loaded and passed its checks
  bool m_updating = false;
  std::unique_ptr<CWorkThread> m_workThread;
  UpgradeContext m_context;
  std::vector<DeviceFirmwareInfo> m_deviceInfos;
  bool m_updatingRemove = false;
  int m_updatingRemoveRecordTime = 0;
  bool isZemrikEmpN = false;
  bool isCfgShowSubVer = false;

  // The device tables. Only the window thread changes them; the work thread
  // looks up m_hUpdate through FindUpdateSlotDevice, hence the lock.
  DeviceSlotTable m_hNormal;
  DeviceSlotTable m_hUpdate;
  mutable std::mutex updateSlotsMutex_;

  struct NotificationForwarder;
  std::shared_ptr<NotificationForwarder> forwarder_;
  int notificationToken_ = -1;

  std::atomic<bool> jobInFlight_{false};
  std::uint64_t lastJobMessageMs_ = 0;
  bool initialised_ = false;
  bool destroyed_ = false;
  bool threadStillRunning_ = false;
};

}  // namespace upgrader
