#include "tester/records/record_export.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <map>

#include "tester/records/record_database.h"

namespace tester::records {

namespace {

std::string hex4(std::uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04x", value);
  return text;
}

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

std::string csvField(const std::string& value) {
  if (value.find_first_of(",\"\r\n") == std::string::npos) return value;
  std::string quoted = "\"";
  for (char c : value) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

QString qtext(std::string_view value) {
  return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

}  // namespace

std::string ExportCsv(const std::vector<TestRecord>& records) {
  std::string out =
      "record_id,station,serial,vendor_id,product_id,family,started_at,ended_at,verdict,"
      "report_rate,longest_gap_ms,left_circularity,right_circularity,left_centre_offset,"
      "right_centre_offset";
  for (CheckItem item : kAllCheckItems) out += ",item_" + std::string(ItemKey(item));
  out += "\n";
  for (const TestRecord& record : records) {
    out += csvField(record.recordId) + "," + csvField(record.station) + "," +
           csvField(record.serial) + "," + hex4(record.vendorId) + "," + hex4(record.productId) +
           "," + record.family + "," + FormatUtc(record.startedAtMs) + "," +
           FormatUtc(record.endedAtMs) + "," + std::string(VerdictText(record.verdict)) + "," +
           number(record.reportRate) + "," + std::to_string(record.longestGapMs) + "," +
           number(record.leftCircularity) + "," + number(record.rightCircularity) + "," +
           number(record.leftCentreOffset) + "," + number(record.rightCentreOffset);
    for (CheckItem item : kAllCheckItems) out += "," + std::string(StatusKey(record.status(item)));
    out += "\n";
  }
  return out;
}

std::string ExportJson(const std::vector<TestRecord>& records) {
  QJsonArray array;
  for (const TestRecord& record : records) {
    QJsonObject items;
    for (CheckItem item : kAllCheckItems) {
      items.insert(qtext(ItemKey(item)), qtext(StatusKey(record.status(item))));
    }
    QJsonObject object{
        {"record_id", qtext(record.recordId)},
        {"station", qtext(record.station)},
        {"serial", qtext(record.serial)},
        {"vendor_id", qtext(hex4(record.vendorId))},
        {"product_id", qtext(hex4(record.productId))},
        {"family", qtext(record.family)},
        {"started_at", qtext(FormatUtc(record.startedAtMs))},
        {"ended_at", qtext(FormatUtc(record.endedAtMs))},
        {"verdict", qtext(VerdictText(record.verdict))},
        {"report_rate", record.reportRate},
        {"longest_gap_ms", static_cast<qint64>(record.longestGapMs)},
        {"left_circularity", record.leftCircularity},
        {"right_circularity", record.rightCircularity},
        {"left_centre_offset", record.leftCentreOffset},
        {"right_centre_offset", record.rightCentreOffset},
        {"items", items},
    };
    array.append(object);
  }
  return QJsonDocument(array).toJson(QJsonDocument::Indented).toStdString();
}

std::string Summarise(const std::vector<TestRecord>& records) {
  struct Day {
    int passes = 0;
    int fails = 0;
  };
  std::map<QDate, Day> days;
  std::map<CheckItem, int> missed;
  for (const TestRecord& record : records) {
    Day& day = days[QDateTime::fromMSecsSinceEpoch(record.endedAtMs).toLocalTime().date()];
    (record.verdict == Verdict::Pass ? day.passes : day.fails)++;
    for (CheckItem item : kAllCheckItems) {
      if (record.status(item) == ItemStatus::Missed) ++missed[item];
    }
  }
  char line[128];
  std::string out = "Yield per day\n";
  std::snprintf(line, sizeof line, "%-12s %7s %7s %7s %7s\n", "day", "tested", "pass", "fail",
                "yield");
  out += line;
  int passes = 0;
  int fails = 0;
  for (const auto& [date, day] : days) {
    const int tested = day.passes + day.fails;
    std::snprintf(line, sizeof line, "%-12s %7d %7d %7d %6.1f%%\n",
                  date.toString(Qt::ISODate).toUtf8().constData(), tested, day.passes, day.fails,
                  100.0 * day.passes / tested);
    out += line;
    passes += day.passes;
    fails += day.fails;
  }
  if (passes + fails > 0) {
    std::snprintf(line, sizeof line, "%-12s %7d %7d %7d %6.1f%%\n", "all", passes + fails, passes,
                  fails, 100.0 * passes / (passes + fails));
    out += line;
  }

  out += "\nItems that fail most\n";
  std::vector<std::pair<CheckItem, int>> ranked(missed.begin(), missed.end());
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  if (ranked.empty()) out += "(none)\n";
  for (const auto& [item, count] : ranked) {
    std::snprintf(line, sizeof line, "%-20s %7d\n", std::string(ItemKey(item)).c_str(), count);
    out += line;
  }
  return out;
}

std::optional<std::int64_t> ParseWhen(std::string_view text, bool end) {
  const QString value = qtext(text);
  const QDate date = QDate::fromString(value, Qt::ISODate);
  if (date.isValid() && value.size() == 10) {
    return (end ? date.addDays(1) : date).startOfDay().toMSecsSinceEpoch();
  }
  const QDateTime time = QDateTime::fromString(value, Qt::ISODateWithMs);
  if (!time.isValid()) return std::nullopt;
  return time.toMSecsSinceEpoch();
}

}  // namespace tester::records
