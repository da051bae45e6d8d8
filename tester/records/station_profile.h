#pragma once

// The station profile: which checklist items each pad family must meet for a
// PASS, the limits of the measured items and the station's name. A small INI
// file (see the README); the built-in default serves a station without one.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "tester/link/controller_link.h"
#include "tester/records/check_item.h"

namespace tester::records {

struct StationLimits {
  double maxCircularityError = 10.0;  // percent
  double maxCentreOffset = 10.0;      // percent of the stick's half range
  int stickEndMargin = 8;             // 0..margin and 255-margin..255 count as an end
  int triggerFull = 250;              // analog value that counts as full
  double minReportRate = 100.0;       // reports per second
  std::uint32_t maxReportGapMs = 100;
};

struct StationProfile {
  std::string station;  // empty: the machine's host name
  std::array<bool, kCheckItemCount> ps4Required{};
  std::array<bool, kCheckItemCount> ps3Required{};
  StationLimits limits;

  bool required(PadFamily family, CheckItem item) const;
};

// Buttons, sticks, triggers, rumble and lightbar for both families; the
// touchpad, authentication chip and TPV code for PS4-style pads; headset,
// report rate and gap informative.
StationProfile DefaultStationProfile();

// Reads an INI profile; keys it lacks keep the default. nullopt with `error`
// set when the file cannot be read or names an unknown item or a bad number.
std::optional<StationProfile> LoadStationProfile(const std::string& path, std::string& error);

}  // namespace tester::records
