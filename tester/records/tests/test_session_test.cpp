/*
 * Tests TestSession by feeding it scripted operator runs from OperatorRun and checking the final
 * verdict, which checklist items end Missed or NotApplicable, and the measured report rate,
 * longest gap and stick shape. RunSession is the shared path: it builds a session for one pad
 * family, passes each sample to observe in order, notes whether Pass ever appeared, and then calls
 * finish for the TestRecord. The parameterised SessionSequences cases each break one part of the
 * script and name the exact set of missed items expected. Further tests call StickTracker directly
 * and check that LoadStationProfile reads valid ini text and refuses bad text.
 */
#include "tester/records/test_session.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "tester/records/station_profile.h"
#include "tester/records/tests/pad_script.h"

namespace tester::records {
namespace {

using testing::OperatorRun;
using testing::Sample;
using testing::ScriptOptions;

constexpr CapabilityFlags kPs4Capabilities =
    kDirectCapabilities;  // analog, light, rumble, touchpad
// The PS3-style set has analog values, light output and rumble but no touchpad flag, unlike
// kDirectCapabilities. Ps3PadHasNoTouchpadOrChecks expects the touch items to be NotApplicable for
// this family.
constexpr CapabilityFlags kPs3Capabilities =
    CapabilityFlags::AnalogValues | CapabilityFlags::LightOutput | CapabilityFlags::Rumble;

// verdictSeen is set only when Pass appears while samples are being fed, so any run that never
// passes leaves it at Testing. record holds whatever finish() returned.
struct Outcome {
  Verdict verdictSeen = Verdict::Testing;  // while the pad was connected
  TestRecord record;
};

// unplugAfter caps how many samples reach observe. The SIZE_MAX default feeds all of them. finish
// is still called after a shortened loop, so a cut-off run acts like a pad unplugged partway
// through the test.
Outcome RunSession(const std::vector<Sample>& samples, PadFamily family,
                   const StationProfile& profile, std::size_t unplugAfter = SIZE_MAX) {
  // The capability set must match the family, or family-specific items such as the touchpad would
  // be judged against the wrong flags.
  const CapabilityFlags capabilities =
      family == PadFamily::Ps4Style ? kPs4Capabilities : kPs3Capabilities;
  TestSession session(profile, {0x0F0D, 0x005A, family, capabilities}, 0);
  Outcome outcome;
  for (std::size_t i = 0; i < samples.size() && i < unplugAfter; ++i) {
    session.observe(samples[i].state, samples[i].facts, samples[i].ms);
    // Only Pass is latched. A later change away from Pass does not reset verdictSeen, so the flag
    // means "passed at some point while connected".
    if (session.verdict() == Verdict::Pass) outcome.verdictSeen = Verdict::Pass;
  }
  outcome.record = session.finish();
  return outcome;
}

// Walks kAllCheckItems and keeps only the Missed ones, so Met and NotApplicable items drop out. A
// std::set makes the comparison with the expected items independent of order.
std::set<CheckItem> Missed(const TestRecord& record) {
  std::set<CheckItem> missed;
  for (CheckItem item : kAllCheckItems) {
    if (record.status(item) == ItemStatus::Missed) missed.insert(item);
  }
  return missed;
}

// name becomes the gtest case name through the lambda at instantiation. missed must be the
// complete set of Missed items, not a subset.
struct SequenceCase {
  const char* name;
  PadFamily family;
  ScriptOptions options;
  std::size_t unplugAfter;
  Verdict verdict;
  std::set<CheckItem> missed;
};

class SessionSequences : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(SessionSequences, VerdictAndMissedItems) {
  const SequenceCase& test = GetParam();
  ScriptOptions options = test.options;
  // The script's family is overwritten with the case's family so that the samples and the
  // session's capabilities describe the same pad.
  options.family = test.family;
  const Outcome outcome =
      RunSession(OperatorRun(options), test.family, DefaultStationProfile(), test.unplugAfter);
  EXPECT_EQ(outcome.record.verdict, test.verdict);
  // A failing case expects Testing here, which asserts that the session never showed Pass at any
  // point during a run that ends in Fail.
  EXPECT_EQ(outcome.verdictSeen, test.verdict == Verdict::Pass ? Verdict::Pass : Verdict::Testing);
  EXPECT_EQ(Missed(outcome.record), test.missed);
}

// Marks Cross as dead in the script, so only the Buttons item should end up missed.
ScriptOptions DeadCross() {
  ScriptOptions options;
  options.deadButtons = ButtonBit(PadButton::Cross);
  return options;
}

// A left stick that stops short of its ends fails both StickEnds and StickCircularity, as the case
// below expects.
ScriptOptions ShortLeftStick() {
  ScriptOptions options;
  options.leftStickReach = 100;  // never reaches an end
  return options;
}

// Moves the stick's resting x position. Both 145 and 170 are expected to fail StickCentre alone,
// once as an off-centre rest and once as a stick held outside the rest zone.
ScriptOptions OffCentre(int restX) {
  ScriptOptions options;
  options.restX = restX;
  return options;
}

// Makes the script report the authentication check as Failed, so AuthChip is the only item that
// should be missed.
ScriptOptions AuthNg() {
  ScriptOptions options;
  options.auth = CheckOutcome::Failed;
  return options;
}

// With unplugAfter at 200, only the early part of the script reaches the session. Every item
// checked later, from the sticks onward, ends Missed and the verdict is Fail.
INSTANTIATE_TEST_SUITE_P(
    RecordedRuns, SessionSequences,
    ::testing::Values(
        SequenceCase{"Ps4Passes", PadFamily::Ps4Style, {}, SIZE_MAX, Verdict::Pass, {}},
        SequenceCase{"Ps3Passes", PadFamily::Ps3Style, {}, SIZE_MAX, Verdict::Pass, {}},
        SequenceCase{"MissesAButton",
                     PadFamily::Ps4Style,
                     DeadCross(),
                     SIZE_MAX,
                     Verdict::Fail,
                     {CheckItem::Buttons}},
        SequenceCase{"StickNeverReachesAnEnd",
                     PadFamily::Ps4Style,
                     ShortLeftStick(),
                     SIZE_MAX,
                     Verdict::Fail,
                     {CheckItem::StickEnds, CheckItem::StickCircularity}},
        SequenceCase{"StickRestsOffCentre",
                     PadFamily::Ps4Style,
                     OffCentre(145),
                     SIZE_MAX,
                     Verdict::Fail,
                     {CheckItem::StickCentre}},
        SequenceCase{"StickHeldOutsideRestZone",
                     PadFamily::Ps4Style,
                     OffCentre(170),
                     SIZE_MAX,
                     Verdict::Fail,
                     {CheckItem::StickCentre}},
        SequenceCase{"AuthChipNg",
                     PadFamily::Ps4Style,
                     AuthNg(),
                     SIZE_MAX,
                     Verdict::Fail,
                     {CheckItem::AuthChip}},
        // Unplugged after the buttons, before the sticks were circled.
        SequenceCase{"UnpluggedMidTest",
                     PadFamily::Ps4Style,
                     {},
                     200,
                     Verdict::Fail,
                     {CheckItem::StickEnds, CheckItem::StickCircularity, CheckItem::Triggers,
                      CheckItem::TouchEdges, CheckItem::TouchContacts, CheckItem::Rumble,
                      CheckItem::Lightbar}}),
    [](const ::testing::TestParamInfo<SequenceCase>& param) { return param.param.name; });

// Each skipped item is streamed with its ItemKey so that a failure names the item. The record's
// family string is expected to read "PS3" for this family.
TEST(TestSession, Ps3PadHasNoTouchpadOrChecks) {
  ScriptOptions options;
  options.family = PadFamily::Ps3Style;
  const TestRecord record =
      RunSession(OperatorRun(options), PadFamily::Ps3Style, DefaultStationProfile()).record;
  for (CheckItem item : {CheckItem::TouchEdges, CheckItem::TouchContacts, CheckItem::AuthChip,
                         CheckItem::TpvCode, CheckItem::Headset}) {
    EXPECT_EQ(record.status(item), ItemStatus::NotApplicable) << ItemKey(item);
  }
  EXPECT_EQ(record.family, "PS3");
}

// passedAt stays 0 until Pass appears, and the loop stops at that sample. The view captured at
// that moment is compared after a later observe.
TEST(TestSession, ChecklistFreezesAtPass) {
  const std::vector<Sample> samples = OperatorRun();
  TestSession session(DefaultStationProfile(), {1, 2, PadFamily::Ps4Style, kPs4Capabilities}, 0);
  std::size_t passedAt = 0;
  for (std::size_t i = 0; i < samples.size() && passedAt == 0; ++i) {
    session.observe(samples[i].state, samples[i].facts, samples[i].ms);
    if (session.verdict() == Verdict::Pass) passedAt = i;
  }
  ASSERT_NE(passedAt, 0u);
  const SessionView atPass = session.view();
  // A long stall after the pass changes nothing any more.
  session.observe(samples.back().state, samples.back().facts, samples.back().ms + 60000);
  EXPECT_EQ(session.view(), atPass);
  EXPECT_EQ(session.finish().longestGapMs, 4u);
}

// An 8 ms interval means 1000 / 8 = 125 reports per second, and the longest gap equals that
// interval.
TEST(TestSession, MeasuresRateGapAndStickShape) {
  ScriptOptions options;
  options.intervalMs = 8;
  TestSession session(DefaultStationProfile(), {1, 2, PadFamily::Ps4Style, kPs4Capabilities}, 0);
  std::uint64_t ms = 0;
  for (const Sample& sample : OperatorRun(options)) {
    ms = sample.ms;
    session.observe(sample.state, sample.facts, ms);
  }
  const TestRecord record = session.finish();
  EXPECT_NEAR(record.reportRate, 125.0, 0.5);
  EXPECT_EQ(record.longestGapMs, 8u);
  EXPECT_LT(record.leftCircularity, 2.0);
  EXPECT_LT(record.rightCircularity, 2.0);
  EXPECT_NEAR(record.leftCentreOffset, 0.55, 0.01);  // (128, 128) against (127.5, 127.5)
}

// Feeding every point along all four edges of the 0..255 square models a square gate. Its corners
// lie beyond a circle, so the circularity error is expected to exceed 10.
TEST(StickTracker, SquareGateAndUnvisitedSectors) {
  StickTracker square;
  for (int along = 0; along <= 255; ++along) {
    const auto value = static_cast<std::uint8_t>(along);
    for (std::uint8_t edge : {std::uint8_t{0}, std::uint8_t{255}}) {
      square.add({value, edge});
      square.add({edge, value});
    }
  }
  EXPECT_GT(square.circularityError(), 10.0);

  StickTracker untouched;
  // A single report at the centre visits almost no sectors, so the error is expected above 99.
  // centreOffset is expected to be negative, meaning no rest position was measured from one
  // report.
  untouched.add({128, 128});
  EXPECT_GT(untouched.circularityError(), 99.0);
  EXPECT_LT(untouched.centreOffset(), 0);  // one report is no rest
}

TEST(StationProfileFile, ReadsRequiredItemsAndLimits) {
  // The ini is written inside its own block so the ofstream is closed and flushed before
  // LoadStationProfile reads the file.
  const std::string path = ::testing::TempDir() + "/station.ini";
  {
    std::ofstream file(path);
    file << "[station]\nname=line-2\n[ps4]\nrequired=buttons, triggers\n"
            "[ps3]\nrequired=buttons\n[limits]\nmax_circularity_error=4.5\n"
            "max_report_gap_ms=20\n";
  }
  std::string error;
  const std::optional<StationProfile> profile = LoadStationProfile(path, error);
  ASSERT_TRUE(profile) << error;
  EXPECT_EQ(profile->station, "line-2");
  // Only the items listed in required= count for each family. TouchEdges is missing from the PS4
  // list and Triggers from the PS3 list, so neither is required.
  EXPECT_TRUE(profile->required(PadFamily::Ps4Style, CheckItem::Triggers));
  EXPECT_FALSE(profile->required(PadFamily::Ps4Style, CheckItem::TouchEdges));
  EXPECT_FALSE(profile->required(PadFamily::Ps3Style, CheckItem::Triggers));
  EXPECT_DOUBLE_EQ(profile->limits.maxCircularityError, 4.5);
  EXPECT_EQ(profile->limits.maxReportGapMs, 20u);
  // Limits that the file does not set keep the values of DefaultStationProfile.
  EXPECT_EQ(profile->limits.stickEndMargin, DefaultStationProfile().limits.stickEndMargin);

  // A pad with a dead touchpad passes a station that does not ask for it.
  ScriptOptions options;
  // This profile requires only buttons and triggers for PS4-style pads. A script that fails items
  // this profile does not list should therefore still reach Pass.
  options.leftStickReach = 90;
  EXPECT_EQ(RunSession(OperatorRun(options), PadFamily::Ps4Style, *profile).record.verdict,
            Verdict::Pass);
}

TEST(StationProfileFile, RefusesUnknownItemsBadNumbersAndMissingFiles) {
  const std::string path = ::testing::TempDir() + "/bad_station.ini";
  // The texts are refused in turn for an unknown item name, a non-numeric value, a trigger_full of
  // 300, a gap value of 1e300 and a NaN offset. Each must also leave a non-empty error message.
  for (const char* text : {"[ps4]\nrequired=buttons, wheel\n", "[limits]\nmin_report_rate=fast\n",
                           "[limits]\ntrigger_full=300\n", "[limits]\nmax_report_gap_ms=1e300\n",
                           "[limits]\nmax_centre_offset=nan\n"}) {
    {
      // The same path is reused for each case. Opening the ofstream truncates the previous text.
      std::ofstream file(path);
      file << text;
    }
    std::string error;
    EXPECT_FALSE(LoadStationProfile(path, error)) << text;
    EXPECT_FALSE(error.empty());
  }
  std::string error;
  // A file that does not exist is refused as well.
  EXPECT_FALSE(LoadStationProfile(::testing::TempDir() + "/none.ini", error));
}

}  // namespace
}  // namespace tester::records
