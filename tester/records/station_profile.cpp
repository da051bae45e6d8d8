#include "tester/records/station_profile.h"

#include <QFileInfo>
#include <QSettings>
#include <QStringList>

#include <cmath>

namespace tester::records {

namespace {

using Required = std::array<bool, kCheckItemCount>;

Required requiredOf(std::initializer_list<CheckItem> items) {
  Required required{};
  for (CheckItem item : items) required[ItemIndex(item)] = true;
  return required;
}

// A list value: QSettings splits "a, b" into a list; a single name stays text.
bool readRequired(QSettings& settings, const QString& key, Required& required, std::string& error) {
  if (!settings.contains(key)) return true;
  QStringList names = settings.value(key).toStringList();
  Required parsed{};
  for (QString name : names) {
    name = name.trimmed();
    if (name.isEmpty()) continue;
    const std::optional<CheckItem> item = ItemFromKey(name.toStdString());
    if (!item) {
      error = "unknown checklist item \"" + name.toStdString() + "\" in " + key.toStdString();
      return false;
    }
    parsed[ItemIndex(*item)] = true;
  }
  required = parsed;
  return true;
}

bool readNumber(QSettings& settings, const QString& key, double& value, std::string& error) {
  if (!settings.contains(key)) return true;
  bool ok = false;
  const double number = settings.value(key).toString().trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(number) || number < 0) {
    error = "bad number for " + key.toStdString();
    return false;
  }
  value = number;
  return true;
}

}  // namespace

bool StationProfile::required(PadFamily family, CheckItem item) const {
  if (family == PadFamily::Ps4Style) return ps4Required[ItemIndex(item)];
  if (family == PadFamily::Ps3Style) return ps3Required[ItemIndex(item)];
  return false;
}

StationProfile DefaultStationProfile() {
  StationProfile profile;
  profile.ps4Required = requiredOf(
      {CheckItem::Buttons, CheckItem::StickEnds, CheckItem::StickCircularity,
       CheckItem::StickCentre, CheckItem::Triggers, CheckItem::TouchEdges, CheckItem::TouchContacts,
       CheckItem::AuthChip, CheckItem::TpvCode, CheckItem::Rumble, CheckItem::Lightbar});
  profile.ps3Required = requiredOf({CheckItem::Buttons, CheckItem::StickEnds,
                                    CheckItem::StickCircularity, CheckItem::StickCentre,
                                    CheckItem::Triggers, CheckItem::Rumble, CheckItem::Lightbar});
  return profile;
}

std::optional<StationProfile> LoadStationProfile(const std::string& path, std::string& error) {
  const QString file = QString::fromStdString(path);
  if (!QFileInfo(file).isReadable()) {
    error = "cannot read station profile " + path;
    return std::nullopt;
  }
  QSettings settings(file, QSettings::IniFormat);
  if (settings.status() != QSettings::NoError) {
    error = "cannot parse station profile " + path;
    return std::nullopt;
  }
  StationProfile profile = DefaultStationProfile();
  profile.station = settings.value("station/name").toString().trimmed().toStdString();
  if (!readRequired(settings, "ps4/required", profile.ps4Required, error) ||
      !readRequired(settings, "ps3/required", profile.ps3Required, error)) {
    return std::nullopt;
  }
  StationLimits& limits = profile.limits;
  double margin = limits.stickEndMargin;
  double full = limits.triggerFull;
  double gap = limits.maxReportGapMs;
  if (!readNumber(settings, "limits/max_circularity_error", limits.maxCircularityError, error) ||
      !readNumber(settings, "limits/max_centre_offset", limits.maxCentreOffset, error) ||
      !readNumber(settings, "limits/stick_end_margin", margin, error) ||
      !readNumber(settings, "limits/trigger_full", full, error) ||
      !readNumber(settings, "limits/min_report_rate", limits.minReportRate, error) ||
      !readNumber(settings, "limits/max_report_gap_ms", gap, error)) {
    return std::nullopt;
  }
  if (margin > 127 || full > 255 || gap > 3600000) {
    error =
        "stick_end_margin must be at most 127, trigger_full at most 255 and max_report_gap_ms "
        "at most 3600000";
    return std::nullopt;
  }
  limits.stickEndMargin = static_cast<int>(margin);
  limits.triggerFull = static_cast<int>(full);
  limits.maxReportGapMs = static_cast<std::uint32_t>(gap);
  return profile;
}

}  // namespace tester::records
