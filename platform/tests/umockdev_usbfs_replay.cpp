/*
 * Replays recorded USB control transfers on a umockdev usbfs node. loadControlExchanges parses a
 * text file into ControlExchange records that the constructor takes over, and attach() makes the
 * node file and connects handleIoctl to umockdev's ioctl signal. Each USBDEVFS_CONTROL call is
 * matched against the records on all five setup fields, and the first match's reply bytes and
 * result go back to the caller. A request with no match is logged in unmatched_ and stalls. mutex_
 * guards only the counters that tests read. exchanges_ is not changed after construction and is
 * read without the lock.
 */
#include "platform/tests/umockdev_usbfs_replay.h"

#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/tests/umockdev_bed.h"

namespace platform_test {

namespace {

gboolean onIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer replay) {
  return static_cast<UmockdevUsbfsReplay*>(replay)->handleIoctl(client);
}

// Accepts only a non-empty string of bare hex digits that is read in full and is at most
// `maximum`. For example, "0x10" stops at 'x' and fails, and "1FF" fails when the maximum is 0xFF.
bool parseHex(const std::string& text, unsigned long maximum, unsigned long& value) {
  const char* end = text.data() + text.size();
  auto [stop, failure] = std::from_chars(text.data(), end, value, 16);
  return !text.empty() && failure == std::errc() && stop == end && value <= maximum;
}

// Two digits make one byte, appended to whatever `bytes` already holds; for example, "0A1B" adds
// {0x0A, 0x1B}. An odd length fails, and an empty string adds nothing and succeeds.
bool parseBytes(const std::string& text, std::vector<std::uint8_t>& bytes) {
  if (text.size() % 2 != 0) return false;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    unsigned long byte = 0;
    if (!parseHex(text.substr(i, 2), 0xFF, byte)) return false;
    bytes.push_back(static_cast<std::uint8_t>(byte));
  }
  return true;
}

// Expects the name, five hex fields, a decimal result and an optional hex data field. For example,
// "USBDEVFS_CONTROL C0 01 0000 0000 0002 2 1234" yields data {0x12, 0x34}, which passes because 2
// bytes equals the result and fits in length 2.
bool parseLine(const std::string& line, ControlExchange& exchange) {
  std::istringstream fields(line);
  std::string name, type, request, value, index, length, data;
  int result = 0;
  if (!(fields >> name >> type >> request >> value >> index >> length >> result)) return false;
  if (name != "USBDEVFS_CONTROL") return false;
  // With no data field, `data` stays empty, and parseBytes accepts that for a result of zero or
  // below.
  fields >> data;
  unsigned long number[5] = {};
  if (!parseHex(type, 0xFF, number[0]) || !parseHex(request, 0xFF, number[1]) ||
      !parseHex(value, 0xFFFF, number[2]) || !parseHex(index, 0xFFFF, number[3]) ||
      !parseHex(length, 0xFFFF, number[4]) || !parseBytes(data, exchange.data)) {
    return false;
  }
  exchange.requestType = static_cast<std::uint8_t>(number[0]);
  exchange.request = static_cast<std::uint8_t>(number[1]);
  exchange.value = static_cast<std::uint16_t>(number[2]);
  exchange.index = static_cast<std::uint16_t>(number[3]);
  exchange.length = static_cast<std::uint16_t>(number[4]);
  exchange.result = result;
  // A reply carries exactly the bytes it counts, and never more than asked.
  const std::size_t sent = result > 0 ? static_cast<std::size_t>(result) : 0;
  return exchange.data.size() == sent && sent <= exchange.length;
}

}  // namespace

// Line numbers count skipped lines too, so an error names the file's real line. On a malformed
// line, records read before it stay appended to `exchanges`.
bool loadControlExchanges(const std::string& file, std::vector<ControlExchange>& exchanges,
                          std::string& error) {
  std::ifstream input(file);
  if (!input) {
    error = "cannot read " + file;
    return false;
  }
  std::string line;
  int number = 0;
  while (std::getline(input, line)) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    ControlExchange exchange;
    if (!parseLine(line, exchange)) {
      error = file + ":" + std::to_string(number) + ": malformed line";
      return false;
    }
    exchanges.push_back(std::move(exchange));
  }
  return true;
}

UmockdevUsbfsReplay::UmockdevUsbfsReplay(UMockdevTestbed* bed, std::string devnode,
                                         std::vector<ControlExchange> exchanges)
    : bed_(bed), devnode_(std::move(devnode)), exchanges_(std::move(exchanges)) {}

// Detaches before disconnecting, so no new call reaches this object while it is being destroyed.
UmockdevUsbfsReplay::~UmockdevUsbfsReplay() {
  if (handler_ != nullptr) {
    umockdev_testbed_detach_ioctl(bed_, devnode_.c_str(), nullptr);
    g_signal_handlers_disconnect_by_data(handler_, this);
    g_object_unref(handler_);
  }
}

bool UmockdevUsbfsReplay::attach(std::string& error) {
  // The node file must exist so that calls on it reach the handler attached next.
  makeNodeFile(bed_, devnode_);
  handler_ = umockdev_ioctl_base_new();
  g_signal_connect(handler_, "handle-ioctl", G_CALLBACK(onIoctl), this);
  return attachHandler(bed_, devnode_, handler_, error);
}

std::vector<std::string> UmockdevUsbfsReplay::unmatched() {
  std::lock_guard lock(mutex_);
  return unmatched_;
}

int UmockdevUsbfsReplay::replayed() {
  std::lock_guard lock(mutex_);
  return replayed_;
}

bool UmockdevUsbfsReplay::handleIoctl(UMockdevIoctlClient* client) {
  if (umockdev_ioctl_client_get_request(client) != USBDEVFS_CONTROL) {
    umockdev_ioctl_client_complete(client, -1, ENOTTY);
    return true;
  }
  GError* error = nullptr;
  // Resolves only the usbdevfs_ctrltransfer struct here; its data pointer is resolved separately
  // below, once a reply is known.
  UMockdevIoctlData* transfer = umockdev_ioctl_data_resolve(
      umockdev_ioctl_client_get_arg(client), 0, sizeof(usbdevfs_ctrltransfer), &error);
  if (transfer == nullptr) {
    if (error != nullptr) g_error_free(error);
    umockdev_ioctl_client_complete(client, -1, EFAULT);
    return true;
  }
  const auto* asked = reinterpret_cast<const usbdevfs_ctrltransfer*>(transfer->data);
  const ControlExchange* found = nullptr;
  // The first record in file order wins, so a later duplicate with the same setup fields is never
  // used.
  for (const ControlExchange& exchange : exchanges_) {
    if (exchange.requestType == asked->bRequestType && exchange.request == asked->bRequest &&
        exchange.value == asked->wValue && exchange.index == asked->wIndex &&
        exchange.length == asked->wLength) {
      found = &exchange;
      break;
    }
  }
  {
    std::lock_guard lock(mutex_);
    if (found != nullptr) {
      ++replayed_;
    } else {
      char text[40];
      // Formats as the header describes; for example, "C0 01 0000 0000 0002" fits easily in 40
      // bytes.
      std::snprintf(text, sizeof text, "%02X %02X %04X %04X %04X", asked->bRequestType,
                    asked->bRequest, asked->wValue, asked->wIndex, asked->wLength);
      unmatched_.push_back(text);
    }
  }
  if (found == nullptr || found->result < 0) {
    // A recorded negative result becomes the errno, so a record of -5 completes with -1 and errno
    // 5.
    umockdev_ioctl_client_complete(client, -1, found == nullptr ? EPIPE : -found->result);
  } else {
    if (!found->data.empty()) {
      // This resolves wLength bytes behind the data pointer. parseLine already ensured the reply
      // is no longer than the recorded length, which equals wLength here, so the update fits.
      UMockdevIoctlData* buffer = umockdev_ioctl_data_resolve(
          transfer, offsetof(usbdevfs_ctrltransfer, data), asked->wLength, &error);
      if (buffer != nullptr) {
        std::vector<std::uint8_t> reply = found->data;
        umockdev_ioctl_data_update(buffer, 0, reply.data(), static_cast<gint>(reply.size()));
        g_object_unref(buffer);
      }
      if (error != nullptr) g_error_free(error);
    }
    // If the buffer could not be resolved, the reply bytes are skipped but the recorded result is
    // still returned.
    umockdev_ioctl_client_complete(client, found->result, 0);
  }
  g_object_unref(transfer);
  return true;
}

}  // namespace platform_test
