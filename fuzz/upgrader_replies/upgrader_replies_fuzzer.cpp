// Feeds outside bytes to the decoders of what a controller answers: the 0xE1
// reply, the firmware-information string descriptor (for 0 to 8 ICs, chosen
// by the first byte), the 0xE5 checksum and the all-updated test of 0xE6.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "upgrader/device_link/FirmwareReplies.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> input(data, size);
  upgrader::DeviceFirmwareInfo reply = upgrader::ParseFirmwareReply(input);
  volatile std::uint32_t sink = reply.updateId + reply.version + upgrader::ParsePageChecksum(input);
  sink = sink + (upgrader::IsAllUpdatedReply(input) ? 1U : 0U);

  const std::size_t ics = input.empty() ? 0 : input[0] % 9;
  std::vector<upgrader::DeviceFirmwareInfo> infos(ics);
  upgrader::ParseFirmwareString(input, infos);
  for (const upgrader::DeviceFirmwareInfo& info : infos) sink = sink + info.updateId + info.spare;
  (void)sink;
  return 0;
}
