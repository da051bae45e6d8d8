// Feeds arbitrary bytes to the station profile reader as the file's content;
// a profile it accepts must carry limits a session can run under.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "tester/records/station_profile.h"
#include "tester/records/test_session.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = "/tmp/station_profile_fuzz_" + std::to_string(getpid()) + ".ini";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);

  std::string error;
  const std::optional<tester::records::StationProfile> profile =
      tester::records::LoadStationProfile(path, error);
  std::remove(path.c_str());
  if (!profile) {
    if (error.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  const tester::records::StationLimits& limits = profile->limits;
  if (limits.stickEndMargin < 0 || limits.stickEndMargin > 127 || limits.triggerFull < 0 ||
      limits.triggerFull > 255) {
    std::abort();
  }
  tester::records::TestSession session(
      *profile, {1, 2, tester::PadFamily::Ps4Style, tester::kDirectCapabilities}, 0);
  tester::PadState state;
  state.family = tester::PadFamily::Ps4Style;
  session.observe(state, {}, 10);
  session.observe(state, {}, 2000);
  (void)session.view();
  (void)session.finish();
  return 0;
}
