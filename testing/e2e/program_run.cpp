/*
 * Runs a program's main() on the calling thread while a journey thread acts on its windows. A Qt
 * pre-routine, registered once, fires when the program builds its application object. It then
 * makes a bridge QObject on the window thread and starts the journey. Program::post queues
 * functions to that bridge; State's mutex guards the bridge pointer, and ended marks main()'s
 * return.
 */
#include "testing/e2e/program_run.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>

#include <atomic>
#include <mutex>
#include <thread>

namespace e2e {

struct Program::State {
  std::mutex mutex;
  // Lives on the window thread from the application object's construction
  // to its destruction; queued calls to it run in whatever loop runs there.
  QObject* bridge = nullptr;
  // Set by RunProgram after main() returns; post, the waits and the journey's closing loop stop on
  // it.
  std::atomic<bool> ended{false};
};

namespace {

// Upper bound for the window thread to carry out one onGui query.
constexpr auto kQueryTimeout = 30s;
constexpr auto kPollInterval = 10ms;

// Globals pass the current run to the pre-routine, which takes no arguments.
std::shared_ptr<Program::State> activeState;
Journey activeJourney;
std::thread journeyThread;

// Runs as a post-routine and again after main() returns. Deleting under the mutex keeps a
// concurrent post from queueing to a deleted bridge, and the nulled pointer makes the second call
// harmless.
void OnApplicationDestroyed() {
  if (!activeState) return;
  std::lock_guard lock(activeState->mutex);
  delete activeState->bridge;
  activeState->bridge = nullptr;
}

// Called from the application object's constructor, on the window thread.
void OnApplicationCreated() {
  std::shared_ptr<Program::State> state = activeState;
  if (!state) return;
  {
    std::lock_guard lock(state->mutex);
    state->bridge = new QObject;
  }
  qAddPostRoutine(OnApplicationDestroyed);
  // The thread holds its own copies of the state and journey, so RunProgram clearing the globals
  // cannot pull them away.
  journeyThread = std::thread([state, journey = activeJourney] {
    Program program(state);
    journey(program);
    // Whatever the journey left open is closed the plain way, so main()
    // returns; a journey that failed half-way ends the program too.
    while (!program.ended()) {
      program.post([] { QApplication::closeAllWindows(); });
      program.waitForEnd(1s);
    }
  });
}

}  // namespace

int RunProgram(Entry entry, const std::vector<std::string>& arguments, const Journey& journey) {
  // The pre-routine is added only once per process; later runs reach it through activeState.
  static const bool registered = [] {
    qAddPreRoutine(OnApplicationCreated);
    return true;
  }();
  (void)registered;

  activeState = std::make_shared<Program::State>();
  activeJourney = journey;

  // storage owns the argument strings that argv points into; argv ends with nullptr as main()
  // expects.
  std::vector<std::string> storage{"program"};
  storage.insert(storage.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : storage) argv.push_back(argument.data());
  argv.push_back(nullptr);
  int argc = static_cast<int>(storage.size());

  const int result = entry(argc, argv.data());

  // ended is set before the join so the journey's close loop and waits return.
  // OnApplicationDestroyed then deletes any bridge the post-routine left.
  activeState->ended.store(true);
  if (journeyThread.joinable()) journeyThread.join();
  OnApplicationDestroyed();
  activeState.reset();
  activeJourney = nullptr;
  return result;
}

bool Program::post(std::function<void()> action) {
  std::lock_guard lock(state_->mutex);
  // Holding the mutex keeps the bridge alive until invokeMethod has queued the call.
  if (state_->bridge == nullptr || state_->ended.load()) return false;
  return QMetaObject::invokeMethod(state_->bridge, std::move(action), Qt::QueuedConnection);
}

bool Program::awaitReady(const std::function<bool()>& ready) {
  const auto deadline = std::chrono::steady_clock::now() + kQueryTimeout;
  while (!ready()) {
    // Checking ended() means a query the program will never run stops waiting early instead of
    // running out the 30 s.
    if (ended() || std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

bool Program::waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // A query that got no answer counts as the condition not holding.
    const std::optional<bool> holds = onGui(condition);
    if (holds.value_or(false)) return true;
    if (ended() || std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
}

bool Program::ended() const {
  return state_->ended.load();
}

bool Program::waitForEnd(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!ended()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
  return true;
}

}  // namespace e2e
