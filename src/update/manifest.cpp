/*
 * Builds the address to ask and decides from the server's answer whether a newer version is
 * offered. decide_check reads the version, then the package's address and signature, and compares
 * versions last, so a malformed manifest is a failure even when it offers nothing newer. The
 * helpers above it check field types and the date format without throwing on bad input.
 */
#include "update/manifest.h"

#include <nlohmann/json.hpp>

#include "update/semver.h"

namespace update {
namespace {

using Json = nlohmann::json;

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  // The search goes on behind the inserted text, so a value that itself contains the pattern is
  // not replaced again and the loop ends.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// Reads exactly count digits starting at position at. A text that is too short gives false, not a
// read past its end; on failure value may hold a partial number.
bool digits(std::string_view text, std::size_t at, std::size_t count, int& value) {
  if (at + count > text.size()) return false;
  value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

// month must be 1 to 12, since it indexes the table; the caller tests it first. 2000 and 2024 are
// leap years, 1900 is not.
int days_in_month(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// The text of a string field, an empty optional when absent or null; false when present with another type.
bool optional_text(const Json& object, const char* key, std::string& out, bool& present) {
  const auto it = object.find(key);
  present = it != object.end() && !it->is_null();
  // out keeps its old text here, so callers go by present; an empty string in the manifest counts
  // as present.
  if (!present) return true;
  if (!it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

}  // namespace

// For "unknown" this gives "linux-x86_64-unknown", then "linux-x86_64"; decide_check takes the
// first usable one.
std::vector<std::string> platform_keys(std::string_view bundle_type) {
  const std::string base = std::string(kTarget) + "-" + std::string(kArch);
  return {base + "-" + std::string(bundle_type), base};
}

std::string endpoint_address(std::string endpoint, std::string_view current_version, std::string_view bundle_type) {
  const std::pair<std::string_view, std::string_view> variables[] = {
      {"current_version", current_version}, {"target", kTarget}, {"arch", kArch}, {"bundle_type", bundle_type}};
  for (const auto& [name, value] : variables) {
    replace_all(endpoint, "{{" + std::string(name) + "}}", value);
    replace_all(endpoint, "%7B%7B" + std::string(name) + "%7D%7D", value);
  }
  return endpoint;
}

bool is_rfc3339_date_time(std::string_view t) {
  int year, month, day, hour, minute, second;
  // The size test stands before the first direct index: 19 characters of date and time plus at
  // least one for the zone.
  if (!digits(t, 0, 4, year) || t.size() < 20 || t[4] != '-' || !digits(t, 5, 2, month) || t[7] != '-' ||
      !digits(t, 8, 2, day) || (t[10] != 'T' && t[10] != 't') || !digits(t, 11, 2, hour) || t[13] != ':' ||
      !digits(t, 14, 2, minute) || t[16] != ':' || !digits(t, 17, 2, second)) {
    return false;
  }
  if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month) || hour > 23 || minute > 59 ||
      second > 60 || (second == 60 && (hour != 23 || minute != 59))) {
    return false;
  }
  // In "2026-12-17T11:37:00.5+01:00" the point is at 19 and the fraction ends before 21, leaving
  // "+01:00" as the zone. A point without digits, or a fraction with no zone after it, is refused.
  std::size_t at = 19;
  if (t[at] == '.') {
    const std::size_t end = t.find_first_not_of("0123456789", at + 1);
    if (end == at + 1 || end == std::string_view::npos) return false;
    at = end;
  }
  const std::string_view zone = t.substr(at);
  if (zone == "Z" || zone == "z") return true;
  int zone_hour, zone_minute;
  return zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && digits(zone, 1, 2, zone_hour) && zone[3] == ':' &&
         digits(zone, 4, 2, zone_minute) && zone_hour < 24 && zone_minute < 60;
}

CheckOutcome decide_check(int status, std::string_view body, std::string_view current_version,
                          std::string_view bundle_type) {
  if (status < 200 || status > 299) return CheckFailure{"status " + std::to_string(status)};
  // A 204 answer has no body, so it must be caught before the parser would report it as not JSON.
  if (status == 204) return NoUpdate{};
  const Json manifest = Json::parse(body, nullptr, false);
  if (manifest.is_discarded()) return CheckFailure{"not JSON"};
  if (!manifest.is_object()) return CheckFailure{"not a manifest"};

  std::string version_text, notes, pub_date;
  bool present = false;
  if (!optional_text(manifest, "version", version_text, present) || !present) return CheckFailure{"no version"};
  const auto version = parse_version(version_text);
  if (!version) return CheckFailure{"version is no semantic version"};
  if (!optional_text(manifest, "notes", notes, present)) return CheckFailure{"notes is no text"};
  if (!optional_text(manifest, "pub_date", pub_date, present)) return CheckFailure{"pub_date is no text"};
  if (present && !is_rfc3339_date_time(pub_date)) return CheckFailure{"pub_date is no RFC 3339 date-time"};

  Update update{version_text, {}, {}, {}};
  const auto platforms = manifest.find("platforms");
  if (platforms != manifest.end() && !platforms->is_null()) {
    if (!platforms->is_object()) return CheckFailure{"platforms is no object"};
    // An entry that is missing, is no object or lacks either text is passed over for the next key.
    // platform_key stays empty until one fits, which the test after the loop relies on; a
    // top-level url is not tried in this branch.
    for (const std::string& key : platform_keys(bundle_type)) {
      const auto entry = platforms->find(key);
      if (entry == platforms->end() || !entry->is_object()) continue;
      bool has_url = false, has_signature = false;
      if (optional_text(*entry, "url", update.url, has_url) &&
          optional_text(*entry, "signature", update.signature, has_signature) && has_url && has_signature) {
        update.platform_key = key;
        break;
      }
    }
    if (update.platform_key.empty()) return CheckFailure{"no platform entry for this program"};
  } else {
    bool has_url = false, has_signature = false;
    if (!optional_text(manifest, "url", update.url, has_url) ||
        !optional_text(manifest, "signature", update.signature, has_signature) || !has_url || !has_signature) {
      return CheckFailure{"neither platforms nor url and signature"};
    }
    update.platform_key = platform_keys(bundle_type).front();
  }
  const auto running = parse_version(current_version);
  // An equal or older version is no update; when the running version cannot be parsed, the offer
  // stands.
  if (running && compare_versions(*version, *running) <= 0) return NoUpdate{};
  return update;
}

}  // namespace update
