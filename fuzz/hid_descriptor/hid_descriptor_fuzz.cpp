// Feeds arbitrary bytes to the report-descriptor reader, which sees whatever a
// device hands the kernel.

#include <cstddef>
#include <cstdint>

#include "platform/hid_descriptor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const hid::ReportDescriptorSummary summary = hid::summarizeReportDescriptor(data, size);
  // Without any numbered report the first output can only be report 0.
  if (!summary.numberedReports && summary.firstOutputReportId != 0) __builtin_trap();
  if (!summary.hasOutput && summary.firstOutputReportId != 0) __builtin_trap();
  return 0;
}
