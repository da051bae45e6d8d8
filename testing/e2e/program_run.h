#pragma once

// End-to-end runs of a whole program: its own main() runs on the test's main
// thread, exactly as the shipped binary runs it (application object, modal
// loops, --simulate bench), while a journey runs on a thread of its own and
// acts like an operator: it sends mouse and key events and window-system
// close requests to the program's windows and reads what is on screen.
//
// The journey never touches a widget from its own thread: onGui() hands a
// function to the window thread, where whichever event loop runs at that
// moment (the main window's modal loop, a message box's) carries it out. So
// a click that opens a modal box does not hold the journey up: actions are
// posted, and the journey waits for what they show.
//
// The programs run on their real clock; every wait here is bounded and waits
// for a condition on screen, never for a guessed time.
//
// A journey, in a test program made with zem_add_e2e_test (which gives each
// test a private X display):
//
//   e2e::RunProgram(tester::TesvaneMain, {"--simulate=ps4"}, [](e2e::Program& program) {
//     program.post([] { e2e::Click(e2e::Control(title, 1150)); });
//     EXPECT_TRUE(program.waitUntil([] { return e2e::VisibleWindow(other) != nullptr; }));
//     program.post([] { e2e::RequestClose(e2e::VisibleWindow(title)); });
//     EXPECT_TRUE(program.waitForEnd());
//   });

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace e2e {

using namespace std::chrono_literals;

// A program's main().
using Entry = int (*)(int argc, char** argv);

class Program;
using Journey = std::function<void(Program& program)>;

// Runs `entry` with argv = {"program", arguments...} on the calling thread
// and `journey` on its own thread once the program's application object
// exists. When the journey returns, windows still open are closed until the
// program ends. Returns main()'s result.
int RunProgram(Entry entry, const std::vector<std::string>& arguments, const Journey& journey);

class Program {
 public:
  // Runs `query` on the window thread and returns its result; nullopt when
  // the program ended (or its window thread did not get to it in time).
  template <typename Query>
  auto onGui(Query query) -> std::optional<std::invoke_result_t<Query>> {
    using Result = std::invoke_result_t<Query>;
    struct Slot {
      std::mutex mutex;
      std::optional<Result> value;
      std::atomic<bool> ready{false};
    };
    auto slot = std::make_shared<Slot>();
    if (!post([slot, query]() mutable {
          Result result = query();
          std::lock_guard lock(slot->mutex);
          slot->value = std::move(result);
          slot->ready.store(true);
        })) {
      return std::nullopt;
    }
    if (!awaitReady([&] { return slot->ready.load(); })) return std::nullopt;
    std::lock_guard lock(slot->mutex);
    return slot->value;
  }

  // Hands `action` to the window thread and returns at once. False when the
  // program has ended.
  bool post(std::function<void()> action);

  // Checks `condition` on the window thread until it holds or `timeout`
  // passes. True when it held.
  bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 20s);

  // True once the program's main() has returned.
  bool ended() const;
  // Waits until main() has returned; true when it did within `timeout`.
  bool waitForEnd(std::chrono::milliseconds timeout = 20s);

  struct State;
  explicit Program(std::shared_ptr<State> state) : state_(std::move(state)) {}

 private:
  bool awaitReady(const std::function<bool()>& ready);
  std::shared_ptr<State> state_;
};

}  // namespace e2e
