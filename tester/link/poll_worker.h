#pragma once

// The poll worker: one thread that discovers and connects a pad, runs its
// checks, reads every input report, drives the outputs and the display.

#include "tester/link/controller_link.h"
#include "tester/link/display.h"

namespace tester {

// The connection or I/O half of one cycle.
void PollOnce(ControllerLink& link, Display& display);

// One whole cycle: the 10 ms pause while searching or checking, PollOnce,
// UpdateDisplay.
void PollCycle(ControllerLink& link, Display& display);

// The thread procedure: cycles while `running` is set.
void PollWorker(ControllerLink& link, Display& display);

// Sets `running` and starts PollWorker on `link.worker`. The caller applies
// ResetDisplay first. `display` must outlive the worker.
void StartPollWorker(ControllerLink& link, Display& display);

// Clears `running`, cancels a read in progress and joins the worker. Returns
// promptly: the cycle in progress ends at its next check of `running` and a
// blocked read returns at once. Call from the window thread; the worker never
// waits for the window, so this cannot deadlock.
void StopPollWorker(ControllerLink& link);

}  // namespace tester
