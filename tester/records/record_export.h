#pragma once

// What tesvane-records prints: records as CSV or JSON, and a summary of the
// yield per day and of the items that fail most.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tester/records/test_record.h"

namespace tester::records {

// One row per record; the header names the columns as the database does.
std::string ExportCsv(const std::vector<TestRecord>& records);
// An array of objects with the same fields; items as an object of statuses.
std::string ExportJson(const std::vector<TestRecord>& records);

// Passes, fails and yield per local day, then the required items missed
// most often.
std::string Summarise(const std::vector<TestRecord>& records);

// A --since / --until value: "YYYY-MM-DD" (local midnight; for an end, the
// midnight after that day) or an ISO 8601 time. nullopt when unreadable.
std::optional<std::int64_t> ParseWhen(std::string_view text, bool end);

}  // namespace tester::records
