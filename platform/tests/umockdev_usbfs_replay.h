#pragma once

// Answers USBDEVFS_CONTROL requests on an emulated USB device node of a
// umockdev test bed from a recorded exchange (see data/pad_strings.usbfs for
// the format). umockdev's own ioctl records cannot hold a USBDEVFS_CONTROL
// request, so the exchange is replayed by a handler attached to the node.
// A request that matches no line is noted and stalls (EPIPE).

#include <umockdev.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace platform_test {

struct ControlExchange {
  std::uint8_t requestType = 0;
  std::uint8_t request = 0;
  std::uint16_t value = 0;
  std::uint16_t index = 0;
  std::uint16_t length = 0;
  int result = 0;  // bytes sent, or -errno
  std::vector<std::uint8_t> data;
};

// Reads the exchange from `file`; false with `error` set on a malformed line.
bool loadControlExchanges(const std::string& file, std::vector<ControlExchange>& exchanges,
                          std::string& error);

class UmockdevUsbfsReplay {
 public:
  UmockdevUsbfsReplay(UMockdevTestbed* bed, std::string devnode,
                      std::vector<ControlExchange> exchanges);
  ~UmockdevUsbfsReplay();
  UmockdevUsbfsReplay(const UmockdevUsbfsReplay&) = delete;
  UmockdevUsbfsReplay& operator=(const UmockdevUsbfsReplay&) = delete;

  // Makes the node and attaches the handler; false with `error` set.
  bool attach(std::string& error);

  // Requests that matched no recorded line, as "type request value index length".
  std::vector<std::string> unmatched();
  // Count of requests answered from the record.
  int replayed();

  // Called by umockdev's handler thread.
  bool handleIoctl(UMockdevIoctlClient* client);

 private:
  UMockdevTestbed* bed_;
  std::string devnode_;
  std::vector<ControlExchange> exchanges_;
  UMockdevIoctlBase* handler_ = nullptr;
  std::mutex mutex_;
  std::vector<std::string> unmatched_;
  int replayed_ = 0;
};

}  // namespace platform_test
