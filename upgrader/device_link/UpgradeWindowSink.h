#pragma once

// The window side of the work thread: one call per message the thread sends
// (WM_UPGRADE_PROGRESS, WM_UPGRADE_RESULT, WM_UPGRADE_IC_DONE) and the look-up
// of an update-mode device in the window's m_hUpdate table.
//
// Every call is made on the work thread, one at a time, in the order of the
// run. A call returns only once the window has handled the message (the Qt
// window does it by a blocking queued call into its own thread), so the
// window may read the shared run values of UpgradeContext while it handles
// one. After CWorkThread::PostQuit the thread may still make a call or two
// before the job notices: the window must then answer at once instead of
// waiting for its own thread, which may be busy tearing down.

#include <cstdint>
#include <memory>

#include "platform/hid.h"
#include "upgrader/device_link/UpgradeMessages.h"

namespace upgrader {

class UpgradeWindowSink {
 public:
  virtual ~UpgradeWindowSink() = default;

  // WM_UPGRADE_PROGRESS: `position` is the new progressCounter value.
  virtual void OnUpgradeProgress(int position) = 0;

  // WM_UPGRADE_RESULT. Succeeded: `error` is None and `results` is the
  // context's UpgradeResultList. Failed: `error` is the failure code
  // (`results` holds whatever was finished before; the window ignores it).
  virtual void OnUpgradeResult(UpgradeStatus status, UpgradeError error,
                               const UpgradeResultList& results) = 0;

  // WM_UPGRADE_IC_DONE: the IC is finished and the controller is restarting.
  virtual void OnUpgradeIcDone() = 0;

  // The handle of the first m_hUpdate slot (0..2) that holds a device and
  // whose updateId equals `updateId`; nullptr when none does. The job keeps
  // the returned reference until it ends, so the window may drop its own
  // reference (removal) at any time: the handle is closed by whoever lets go
  // of it last, never while the job still uses it.
  virtual std::shared_ptr<hid::Device> FindUpdateSlotDevice(std::uint16_t updateId) = 0;
};

}  // namespace upgrader
