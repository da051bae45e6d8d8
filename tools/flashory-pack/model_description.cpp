/*
 * Parses the flashory-pack model description, line by line, into a ModelDescription. A Parser
 * walks the text once: it trims each line, skips blank and '#' lines, opens a new IC on "[ic]",
 * and sends each key = value to the model before the first [ic] or to the last IC after it. The
 * first error stops the walk and keeps its line number. At the end, the last IC is checked for its
 * required keys, and the model for a name and at least one IC.
 */
#include "tools/flashory-pack/model_description.h"

#include <charconv>
#include <limits>

namespace flashory_pack {

namespace {

std::string_view trim(std::string_view text) {
  const char* blanks = " \t\r\n";
  std::size_t first = text.find_first_not_of(blanks);
  // A line of blanks only trims to empty, and run skips it.
  if (first == std::string_view::npos) return {};
  std::size_t last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

// Decimal or 0x-prefixed hexadecimal, no sign, nothing after the digits.
std::optional<std::uint64_t> parseNumber(std::string_view text) {
  int base = 10;
  // The size check needs a character after the prefix; "0x" alone stays decimal and then fails at
  // the 'x', so it is not a number.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  std::uint64_t value = 0;
  // from_chars on an unsigned type rejects a leading '-', so "-1" fails; "12abc" stops at 'a' and
  // fails the end check; empty text and values beyond 64 bits fail through the error code.
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

class Parser {
 public:
  explicit Parser(std::uint16_t makerVendorId) : makerVendorId_(makerVendorId) {}

  ModelParseResult run(std::string_view text) {
    int lineNumber = 0;
    while (!text.empty() && error_.empty()) {
      ++lineNumber;
      std::size_t end = text.find('\n');
      std::string_view line = trim(text.substr(0, end));
      // A last line without '\n' consumes the rest of the text.
      text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
      // line_ is set before any handler runs, so fail() names the line being read; blank and
      // comment lines still count.
      line_ = lineNumber;
      if (line.empty() || line[0] == '#') continue;
      if (line == "[ic]") {
        // The section that just closed is checked before a new one opens; before the first [ic],
        // finishIc does nothing.
        finishIc();
        model_.ics.emplace_back();
        seen_ = {};
        continue;
      }
      std::size_t equals = line.find('=');
      if (equals == std::string_view::npos) {
        fail("expected 'key = value' or '[ic]'");
        break;
      }
      setValue(trim(line.substr(0, equals)), trim(line.substr(equals + 1)));
    }
    // The last section is checked here only when no earlier error exists, so the first message is
    // the one reported.
    if (error_.empty()) finishIc();
    if (error_.empty() && !haveModel_) error_ = "no 'model' line";
    if (error_.empty() && model_.ics.empty()) error_ = "no [ic] section";
    if (!error_.empty()) return {std::nullopt, error_};
    return {model_, {}};
  }

 private:
  struct SeenIcKeys {
    bool updateId = false;
    bool version = false;
    bool pageSize = false;
    bool finalPage = false;
  };

  // Only the first message is kept, so a later check cannot replace the one that stopped the
  // parse.
  void fail(const std::string& message) {
    if (error_.empty()) error_ = "line " + std::to_string(line_) + ": " + message;
  }

  // The IC section just ended must name what cannot be defaulted.
  void finishIc() {
    if (model_.ics.empty()) return;
    std::string missing;
    if (!seen_.updateId) missing += " update-id";
    if (!seen_.version) missing += " version";
    if (!seen_.pageSize) missing += " page-size";
    if (!seen_.finalPage) missing += " final-page";
    if (!missing.empty()) {
      // This message carries no line number; a first section with only update-id and page-size
      // gives "IC 0 lacks version final-page".
      error_ = "IC " + std::to_string(model_.ics.size() - 1) + " lacks" + missing;
    }
  }

  std::optional<std::uint64_t> number(std::string_view key, std::string_view value,
                                      std::uint64_t maximum) {
    auto parsed = parseNumber(value);
    if (!parsed) {
      fail(std::string(key) + ": '" + std::string(value) + "' is not a number");
      return std::nullopt;
    }
    // Callers pass 0xFFFF for 16-bit fields, 2^32-1 for 32-bit ones and 1 for show-sub-version, so
    // "2" there fails as "is above 1".
    if (*parsed > maximum) {
      fail(std::string(key) + ": " + std::string(value) + " is above " + std::to_string(maximum));
      return std::nullopt;
    }
    return parsed;
  }

  std::optional<upgrader::UsbIdPair> idPair(std::string_view key, std::string_view value) {
    std::size_t colon = value.find(':');
    if (colon == std::string_view::npos) {
      fail(std::string(key) + ": expected vendor:product");
      return std::nullopt;
    }
    std::string_view vendorText = trim(value.substr(0, colon));
    // Only the exact word "maker", after trimming, stands for the build's id; any other vendor
    // text must be a number no higher than 0xFFFF.
    std::optional<std::uint64_t> vendor = vendorText == "maker"
                                              ? std::optional<std::uint64_t>(makerVendorId_)
                                              : number(key, vendorText, 0xFFFF);
    if (!vendor) return std::nullopt;
    auto product = number(key, trim(value.substr(colon + 1)), 0xFFFF);
    if (!product) return std::nullopt;
    return upgrader::UsbIdPair{static_cast<std::uint16_t>(*vendor),
                               static_cast<std::uint16_t>(*product)};
  }

  void setValue(std::string_view key, std::string_view value) {
    if (model_.ics.empty()) {
      setModelValue(key, value);
    } else {
      setIcValue(model_.ics.back(), key, value);
    }
  }

  void setModelValue(std::string_view key, std::string_view value) {
    if (key == "model") {
      if (haveModel_) return fail("model named twice");
      if (value.empty()) return fail("model name is empty");
      model_.modelName = std::string(value);
      haveModel_ = true;
    } else if (key == "normal-mode-id") {
      // A fourth id line is refused before its value is parsed.
      if (model_.normalModeIds.size() == 3) return fail("more than three normal-mode ids");
      if (auto pair = idPair(key, value)) model_.normalModeIds.push_back(*pair);
    } else if (key == "update-mode-id") {
      // A repeated update-mode-id line replaces the earlier one.
      if (auto pair = idPair(key, value)) model_.updateModeId = *pair;
    } else {
      fail("unknown key '" + std::string(key) + "' before the first [ic]");
    }
  }

  void setIcValue(IcDescription& ic, std::string_view key, std::string_view value) {
    constexpr std::uint64_t k16 = 0xFFFF;
    constexpr std::uint64_t k32 = std::numeric_limits<std::uint32_t>::max();
    if (key == "update-id") {
      // Devices report 16-bit update ids; a wider id could never match.
      if (auto v = number(key, value, k16)) ic.updateId = static_cast<std::uint16_t>(*v);
      // The key counts as given even when its value was refused, since that refusal has already
      // stopped the parse.
      seen_.updateId = true;
    } else if (key == "version") {
      if (auto v = number(key, value, k16)) ic.version = static_cast<std::uint16_t>(*v);
      seen_.version = true;
    } else if (key == "sub-version") {
      if (auto v = number(key, value, k16)) ic.subVersion = static_cast<std::uint16_t>(*v);
    } else if (key == "page-size") {
      if (auto v = number(key, value, k32)) ic.pageSize = static_cast<std::uint32_t>(*v);
      seen_.pageSize = true;
    } else if (key == "base-address") {
      if (auto v = number(key, value, k32)) ic.baseAddress = static_cast<std::uint32_t>(*v);
    } else if (key == "final-page") {
      if (auto v = number(key, value, k32)) ic.finalPage = static_cast<std::uint32_t>(*v);
      seen_.finalPage = true;
    } else if (key == "show-sub-version") {
      if (auto v = number(key, value, 1)) ic.showSubVersion = *v == 1;
    } else {
      fail("unknown key '" + std::string(key) + "' in an [ic] section");
    }
  }

  std::uint16_t makerVendorId_;
  ModelDescription model_;
  bool haveModel_ = false;
  SeenIcKeys seen_;
  int line_ = 0;
  std::string error_;
};

}  // namespace

ModelParseResult ParseModelDescription(std::string_view text, std::uint16_t makerVendorId) {
  return Parser(makerVendorId).run(text);
}

}  // namespace flashory_pack
