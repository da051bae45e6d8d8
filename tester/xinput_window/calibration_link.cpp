/*
 * Finds the first HID interface whose vendor and product ids match a model list, keeps it open,
 * and frames commands and replies for that model. FindCalibrationDevice must succeed before model,
 * SendCommand and FetchReply do anything. The model is chosen by which list position the product
 * id matches.
 */
#include "tester/xinput_window/calibration_link.h"

#include "platform/build_settings.h"
#include "tester/link/open_hid_device.h"

namespace xinput {

std::vector<ModelEntry> DefaultModelList() {
  return {{settings::MakerVendorId, kModel0135ProductId},
          {settings::MakerVendorId, kModel0137ProductId}};
}

bool CalibrationLink::FindCalibrationDevice(hid::Bus& bus, const std::vector<ModelEntry>& models) {
  modelList = models;
  // The walk stops at the first index OpenHidDeviceByIndex cannot open. An interface whose
  // attributes cannot be read is skipped, and its handle is released with the loop body.
  for (int index = 0;; ++index) {
    std::unique_ptr<hid::Device> device = tester::OpenHidDeviceByIndex(bus, index);
    if (!device) return false;
    hid::Attributes attributes;
    if (!device->getAttributes(attributes)) continue;
    for (const ModelEntry& entry : modelList) {
      if (entry.vendorId == attributes.vendorId && entry.productId == attributes.productId) {
        calibDevice = std::move(device);
        calibProductId = attributes.productId;
        return true;
      }
    }
  }
}

std::optional<CalibrationModel> CalibrationLink::model() const {
  if (!calibDevice) return std::nullopt;
  // List order decides the model: with DefaultModelList, entry 0 is 0x0135 and entry 1 is 0x0137.
  if (modelList.size() > 0 && calibProductId == modelList[0].productId) {
    return CalibrationModel::Model0135;
  }
  if (modelList.size() > 1 && calibProductId == modelList[1].productId) {
    return CalibrationModel::Model0137;
  }
  return std::nullopt;
}

bool CalibrationLink::SendCommand(std::uint8_t code) {
  std::optional<CalibrationModel> kind = model();
  if (!kind) return false;
  std::vector<std::uint8_t> report = CommandReport(code, ReportLength(*kind));
  return calibDevice->setOutputReport(report.data(), report.size());
}

std::optional<ReplyReport> CalibrationLink::FetchReply() {
  std::optional<CalibrationModel> kind = model();
  if (!kind) return std::nullopt;
  std::vector<std::uint8_t> buffer(ReportLength(*kind), 0);
  // Byte 0 is preset to report id 0x01 before either transfer fills the buffer.
  buffer[0] = kCommandReportId;
  if (*kind == CalibrationModel::Model0135) {
    if (!calibDevice->getInputReport(buffer.data(), buffer.size())) return std::nullopt;
  } else {
    std::size_t bytesRead = 0;
    if (calibDevice->readInputReport(buffer.data(), buffer.size(), kModel0137ReadTimeoutMs,
                                     &bytesRead) != hid::ReadResult::Ok) {
      return std::nullopt;
    }
    // A short report leaves the rest of the buffer as it was: zeros.
  }
  return ParseReplyReport(buffer.data(), buffer.size());
}

void CalibrationLink::CancelReads() {
  if (calibDevice) calibDevice->cancelRead();
}

}  // namespace xinput
