/*
 * Reads members out of JSON objects and collects faults instead of stopping at the first one. The
 * require readers report an absent member, while the optional ones return false without a fault;
 * both write the caller's variable only on success, so its default survives. A false from an
 * optional reader can thus mean absent or faulty, and callers learn which from ok() once all
 * reading is done.
 */
#include "game/defs/doc_checks.h"

#include <cmath>
#include <utility>

#include <fmt/format.h>

namespace game {

// The document turns pointer and message into the final text at once, so only strings are kept.
void DocChecks::fail(const std::string& pointer, const std::string& message) {
  faults_.push_back(doc_.error(pointer, message).toString());
}

std::string DocChecks::message() const {
  std::string out;
  for (const std::string& f : faults_) {
    // The break goes between faults, not after them, so a single fault gives one line with no
    // trailing break.
    if (!out.empty()) out += '\n';
    out += f;
  }
  return out;
}

void DocChecks::checkKeys(const nlohmann::json& obj, const std::string& pointer,
                          std::initializer_list<std::string_view> allowed) {
  // Passes over a non-object without a fault; the caller has to report the wrong type itself or
  // through its require calls.
  if (!obj.is_object()) return;
  for (auto it = obj.begin(); it != obj.end(); ++it) {
    const std::string& k = it.key();
    if (k == "kind" || (!k.empty() && k[0] == '_')) continue;
    bool known = false;
    for (std::string_view a : allowed) known = known || a == k;
    if (known) continue;
    std::string list;
    for (std::string_view a : allowed) list += (list.empty() ? "" : ", ") + std::string(a);
    fail(at(pointer, k), fmt::format("unknown member '{}' (expected {})", k, list));
  }
}

bool DocChecks::requireString(const nlohmann::json& obj, const std::string& pointer,
                              const char* key, std::string& v) {
  // Only absence is handled here; the type and emptiness checks are left to optionalString, so
  // both readers accept the same texts.
  if (!obj.contains(key)) {
    fail(at(pointer, key), fmt::format("missing '{}': expected a text", key));
    return false;
  }
  return optionalString(obj, pointer, key, v);
}

bool DocChecks::optionalString(const nlohmann::json& obj, const std::string& pointer,
                               const char* key, std::string& v) {
  auto it = obj.find(key);
  if (it == obj.end()) return false;
  // The type test comes first because get<std::string>() throws on a value that is no string.
  if (!it->is_string() || it->get<std::string>().empty()) {
    fail(at(pointer, key), fmt::format("expected a text that is not empty, got {}", it->dump()));
    return false;
  }
  v = it->get<std::string>();
  return true;
}

bool DocChecks::wholeInRange(const nlohmann::json& value, const std::string& place, int lo, int hi,
                             int& out) {
  // A float without a fraction counts as whole: 5.0 is read as 5, while 5.5 is refused. Text,
  // booleans and null fail both tests.
  const bool whole =
      value.is_number_integer() ||
      (value.is_number_float() && std::floor(value.get<double>()) == value.get<double>());
  // Non-numbers stop at the first test, before get<double>() could throw. The range is compared as
  // double, so a huge value such as 1e12 is refused before the cast to int, where it would not
  // fit.
  if (!whole || value.get<double>() < lo || value.get<double>() > hi) {
    fail(place, fmt::format("expected a whole number from {} to {}, got {}", lo, hi, value.dump()));
    return false;
  }
  out = static_cast<int>(value.get<double>());
  return true;
}

bool DocChecks::requireInt(const nlohmann::json& obj, const std::string& pointer, const char* key,
                           int& v, int lo, int hi) {
  if (!obj.contains(key)) {
    fail(at(pointer, key),
         fmt::format("missing '{}': expected a whole number from {} to {}", key, lo, hi));
    return false;
  }
  return optionalInt(obj, pointer, key, v, lo, hi);
}

bool DocChecks::optionalInt(const nlohmann::json& obj, const std::string& pointer, const char* key,
                            int& v, int lo, int hi) {
  auto it = obj.find(key);
  if (it == obj.end()) return false;
  return wholeInRange(*it, at(pointer, key), lo, hi, v);
}

bool DocChecks::requireNumber(const nlohmann::json& obj, const std::string& pointer,
                              const char* key, double& v) {
  // Sets no range; callers that need one test the value themselves.
  auto it = obj.find(key);
  if (it == obj.end()) {
    fail(at(pointer, key), fmt::format("missing '{}': expected a number", key));
    return false;
  }
  if (!it->is_number()) {
    fail(at(pointer, key), fmt::format("expected a number, got {}", it->dump()));
    return false;
  }
  v = it->get<double>();
  return true;
}

bool DocChecks::optionalBool(const nlohmann::json& obj, const std::string& pointer, const char* key,
                             bool& v) {
  auto it = obj.find(key);
  if (it == obj.end()) return false;
  // Strict on type: the numbers 0 and 1 and the text "true" are faults.
  if (!it->is_boolean()) {
    fail(at(pointer, key), fmt::format("expected true or false, got {}", it->dump()));
    return false;
  }
  v = it->get<bool>();
  return true;
}

bool DocChecks::optionalIntList(const nlohmann::json& obj, const std::string& pointer,
                                const char* key, std::vector<int>& v, int lo, int hi) {
  auto it = obj.find(key);
  if (it == obj.end()) return false;
  const std::string place = at(pointer, key);
  if (!it->is_array()) {
    fail(place,
         fmt::format("expected a list of whole numbers from {} to {}, got {}", lo, hi, it->dump()));
    return false;
  }
  // Gathered apart from `v`, so a list with one bad entry changes nothing for the caller.
  std::vector<int> out;
  bool good = true;
  // Goes on past a bad entry so that each gets its own fault: with bounds 1 to 10, [3, "x", 12]
  // reports indexes 1 and 2.
  for (size_t i = 0; i < it->size(); ++i) {
    int n = 0;
    if (wholeInRange((*it)[i], fmt::format("{}/{}", place, i), lo, hi, n))
      out.push_back(n);
    else
      good = false;
  }
  // All or nothing. An empty list counts as good and clears `v`.
  if (good) v = std::move(out);
  return good;
}

}  // namespace game
