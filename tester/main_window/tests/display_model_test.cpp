#include "tester/main_window/display_model.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace tester {
namespace {

ChangeKey TextKey(int id) {
  return {Window::Main, id, ChangeKind::Text};
}

std::string TextOf(const DisplayChange& change) {
  return std::get<std::string>(change.value);
}

TEST(DisplayModel, KeepsTheLatestValuePerControlInFirstPostedOrder) {
  int wakes = 0;
  DisplayModel model([&] { ++wakes; });
  model.post(TextKey(1031), std::string("(1, 1)"));
  model.post(TextKey(1014), std::string("The device is connected"));
  model.post(TextKey(1031), std::string("(2, 2)"));
  model.post({Window::Main, 1031, ChangeKind::Visible}, true);
  model.post(TextKey(1031), std::string("(3, 3)"));

  // One wake-up for the whole batch, however many posts.
  EXPECT_EQ(wakes, 1);
  const auto batch = model.take();
  ASSERT_EQ(batch.size(), 3u);
  EXPECT_EQ(batch[0].key, TextKey(1031));
  EXPECT_EQ(TextOf(batch[0]), "(3, 3)");
  EXPECT_EQ(TextOf(batch[1]), "The device is connected");
  EXPECT_EQ(batch[2].key.kind, ChangeKind::Visible);

  // After a take the next post wakes again and starts a new batch.
  model.post(TextKey(1031), std::string("(4, 4)"));
  EXPECT_EQ(wakes, 2);
  EXPECT_EQ(model.pendingCount(), 1u);
}

TEST(DisplayModel, DropsUnchangedStatesButNeverRepaintRequests) {
  DisplayModel model([] {});
  const ChangeKey lamp{Window::Main, 1021, ChangeKind::Lamp};
  const ChangeKey stick{Window::Main, 1002, ChangeKind::Lamp};
  model.post(lamp, LampValue{0, 255, 0, 0});
  model.post(stick, LampValue{255, 255, 255, 3});
  model.post(TextKey(1049), std::string("32768"));
  model.take();

  model.post(lamp, LampValue{0, 255, 0, 0});        // shown already
  model.post(TextKey(1049), std::string("32768"));  // shown already
  model.post(stick, LampValue{255, 255, 255, 3});   // mode 3 always repaints
  model.post({Window::Main, 1026, ChangeKind::ClearCornerSeen}, std::monostate{});
  const auto batch = model.take();
  ASSERT_EQ(batch.size(), 2u);
  EXPECT_EQ(batch[0].key, stick);
  EXPECT_EQ(batch[1].key.kind, ChangeKind::ClearCornerSeen);

  // A value that went away and came back within one batch is still shown.
  model.post(lamp, LampValue{255, 0, 0, 1});
  model.post(lamp, LampValue{0, 255, 0, 0});
  const auto back = model.take();
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(std::get<LampValue>(back[0].value), (LampValue{0, 255, 0, 0}));
}

// What a lamp holds decides, not the last request: a swatch or an LED lit,
// put back to its neutral repaint and lit again must light again, whether
// the steps reach the window in separate batches or not.
TEST(DisplayModel, ALampLitAfterARepaintLightsAgain) {
  DisplayModel model([] {});
  const ChangeKey swatch{Window::Main, 1068, ChangeKind::Lamp};
  const LampValue red{255, 0, 0, 1};
  const LampValue neutral{255, 255, 255, 3};
  for (int press = 0; press < 3; ++press) {
    model.post(swatch, red);
    auto batch = model.take();
    ASSERT_EQ(batch.size(), 1u) << "press " << press;
    EXPECT_EQ(std::get<LampValue>(batch[0].value), red);
    model.post(swatch, neutral);
    batch = model.take();
    ASSERT_EQ(batch.size(), 1u) << "release " << press;
    EXPECT_EQ(std::get<LampValue>(batch[0].value), neutral);
  }

  // A repaint request held as mode 255: a later raised white lamp (mode 0)
  // differs from it and is shown too.
  model.post(swatch, LampValue{255, 255, 255, 0});
  EXPECT_EQ(model.take().size(), 1u);
  model.post(swatch, LampValue{255, 255, 255, 0});
  EXPECT_TRUE(model.take().empty());

  // Red, repaint and red within one batch end as red, once.
  model.post(swatch, red);
  model.post(swatch, neutral);
  model.post(swatch, red);
  const auto batch = model.take();
  ASSERT_EQ(batch.size(), 1u);
  EXPECT_EQ(std::get<LampValue>(batch[0].value), red);
}

TEST(DisplayModel, SliderReadBackFollowsWorkerAndOperator) {
  DisplayModel model([] {});
  const ChangeKey red{Window::Main, 1052, ChangeKind::SliderPosition};
  model.post(red, 0);
  EXPECT_EQ(model.sliderPosition(1052), 0);
  model.take();

  // The operator drags the slider: the worker reads it back at once ...
  model.noteSliderMoved(1052, 200);
  EXPECT_EQ(model.sliderPosition(1052), 200);
  // ... and a reset to 0 is not mistaken for "already shown".
  model.post(red, 0);
  const auto batch = model.take();
  ASSERT_EQ(batch.size(), 1u);
  EXPECT_EQ(std::get<int>(batch[0].value), 0);
  EXPECT_EQ(model.sliderPosition(1052), 0);
}

TEST(DisplayModel, AFastPosterNeverGrowsTheBatchBeyondOneEntryPerKey) {
  DisplayModel model([] {});
  std::atomic<bool> done{false};
  std::thread worker([&] {
    for (int report = 0; report < 5000; ++report) {
      for (int id = 1000; id < 1060; ++id) model.post(TextKey(id), std::to_string(report));
    }
    done.store(true);
  });
  std::size_t largest = 0;
  std::string lastSeen;
  while (!done.load() || model.pendingCount() > 0) {
    const auto batch = model.take();
    largest = std::max(largest, batch.size());
    for (const DisplayChange& change : batch) {
      if (change.key.controlId == 1059) lastSeen = TextOf(change);
    }
  }
  worker.join();
  EXPECT_LE(largest, 60u);
  EXPECT_EQ(lastSeen, "4999");
}

}  // namespace
}  // namespace tester
