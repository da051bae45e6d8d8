#include "tester/link/discovery.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/hid_descriptor.h"

namespace tester {

const std::array<VidPid, 7> DirectTable = {{
    {0x054C, 0x05C4},
    {0x0079, 0x1865},
    {0x0079, 0x186D},
    {0x0079, 0x1831},
    {0x0079, 0x1934},
    {0x0079, 0x1852},
    {0x0079, 0x1859},
}};

const std::array<VidPid, 39> ProbeTable = {{
    {0x0F0D, 0x005A}, {0x0F0D, 0x005B}, {0x0F0D, 0x005E}, {0x0F0D, 0x0060}, {0x0F0D, 0x0066},
    {0x0F0D, 0x006A}, {0x0F0D, 0x006F}, {0x0738, 0x8480}, {0x0738, 0x8250}, {0x0738, 0x8180},
    {0x0738, 0x8481}, {0x0738, 0x8384}, {0x0079, 0x181B}, {0x0E6F, 0x0144}, {0x0F0D, 0x0087},
    {0x0F0D, 0x007A}, {0x0F0D, 0x008A}, {0x0F0D, 0x008D}, {0x2C22, 0x2000}, {0x2C22, 0x2200},
    {0x0079, 0x1827}, {0x0079, 0x182A}, {0x0079, 0x182D}, {0x0079, 0x1831}, {0x0079, 0x1834},
    {0x0079, 0x1841}, {0x0079, 0x1852}, {0x0079, 0x1859}, {0x0079, 0x1861}, {0x0079, 0x1865},
    {0x0079, 0x186D}, {0x2C22, 0x2500}, {0x0F0D, 0x009C}, {0x0079, 0x1842}, {0x0079, 0x1892},
    {0x0F0D, 0x00A0}, {0x0F0D, 0x00A5}, {0x0F0D, 0x00AF}, {0x2C22, 0x2300},
}};

namespace {

template <std::size_t N>
bool contains(const std::array<VidPid, N>& table, const hid::Attributes& attributes) {
  return std::any_of(table.begin(), table.end(), [&](const VidPid& entry) {
    return entry.vendorId == attributes.vendorId && entry.productId == attributes.productId;
  });
}

// Fetches feature report `reportId` into inReport (65 bytes, id in byte 0).
bool fetchFeature(ControllerLink& link, std::uint8_t reportId) {
  link.inReport.fill(0);
  link.inReport[0] = reportId;
  return link.device->getFeatureReport(link.inReport.data(), link.inReport.size());
}

// Only a device that declares itself a game pad or joystick is asked for the
// PS3-style signature: a feature request to any other device (a keyboard, a
// security key) is no business of the tester's.
bool declaresGameController(hid::Device& device) {
  const std::optional<std::vector<std::uint8_t>> descriptor = device.reportDescriptor();
  return descriptor &&
         hid::summarizeReportDescriptor(descriptor->data(), descriptor->size()).gamePadOrJoystick;
}

// Decides whether the open candidate is a controller; sets family and
// capabilities when it is.
bool acceptCandidate(ControllerLink& link, const hid::Attributes& attributes) {
  if (contains(DirectTable, attributes)) {
    link.capabilities = kDirectCapabilities;
    link.authStage = kAuthEnded;
    link.directMatch = true;
    link.family = PadFamily::Ps4Style;
    return true;
  }
  const bool listed = contains(ProbeTable, attributes);
  if (listed) {
    if (!fetchFeature(link, 0x03)) {
      // A listed pad that does not answer the probe is still taken; it keeps
      // the capability byte of the previous controller.
      link.family = PadFamily::Ps4Style;
      return true;
    }
    if (link.inReport[1] == 0x21 && link.inReport[2] == 0x27 && link.inReport[3] == 0x04) {
      link.capabilities = static_cast<CapabilityFlags>(link.inReport[4]);
      link.family = PadFamily::Ps4Style;
      return true;
    }
  }
  if (!listed && !declaresGameController(*link.device)) return false;
  if (fetchFeature(link, 0x00) && link.inReport[1] == 0x21 && link.inReport[2] == 0x26) {
    link.capabilities = static_cast<CapabilityFlags>(link.inReport[4]);
    link.family = PadFamily::Ps3Style;
    return true;
  }
  return false;
}

}  // namespace

bool FindController(ControllerLink& link) {
  link.authStage = 0;
  // One walk per pass: the candidates are taken in its order, each index once.
  for (const std::string& path : link.bus.enumerate()) {
    std::unique_ptr<hid::Device> candidate = link.bus.open(path);
    // One that cannot be opened fails its attributes and is skipped.
    if (!candidate) candidate = std::make_unique<hid::InvalidDevice>(EACCES);
    SetDevice(link, std::move(candidate));
    hid::Attributes attributes;
    if (link.device->getAttributes(attributes) && acceptCandidate(link, attributes)) {
      link.vendorId = attributes.vendorId;
      link.productId = attributes.productId;
      link.readStatus = kNoReadYet;
      return true;
    }
    link.authStage = 0;
  }
  SetDevice(link, nullptr);
  return false;
}

}  // namespace tester
