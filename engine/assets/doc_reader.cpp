/*
 * Turns members of a JSON document into typed values and gathers faults as text instead of
 * stopping at the first. The typed read functions share one template, which leaves the caller's
 * default in place when a key is absent or wrong. Faults pile up in one list per reader, so a
 * loader can read everything, then ask ok() once and fetch message(). Values must not be relied on
 * before that check.
 */
#include "engine/assets/doc_reader.h"

#include <algorithm>

#include <fmt/format.h>

#include "engine/content/fields.h"

namespace eng::assets_detail {

using nlohmann::json;

void DocReader::fail(const std::string& pointer, const std::string& message) {
  faults_.push_back(doc_.error(pointer, message).toString());
}

std::string DocReader::message() const {
  std::string out;
  for (const std::string& f : faults_) {
    if (!out.empty()) out += "\n";
    out += f;
  }
  return out;
}

void DocReader::checkKeys(const json& obj, const std::string& pointer,
                          std::initializer_list<std::string_view> allowed) {
  if (!obj.is_object()) {
    fail(pointer, fmt::format("expected an object, found {}", content_detail::describe(obj)));
    return;
  }
  for (auto it = obj.begin(); it != obj.end(); ++it) {
    const std::string& k = it.key();
    // Any key starting with an underscore passes, not just "_notes", so documents can carry
    // remarks.
    if (k == "kind" || (!k.empty() && k[0] == '_')) continue;
    if (std::find(allowed.begin(), allowed.end(), k) != allowed.end()) continue;
    std::string list;
    for (std::string_view a : allowed) list += fmt::format("{}'{}'", list.empty() ? "" : ", ", a);
    fail(at(pointer, k), fmt::format("unknown key '{}'; expected one of {}", k, list));
  }
}

namespace {
// Returns false both for an absent member, which is no fault, and for a bad one, which is. Callers
// tell them apart through ok().
template <class T>
bool readMember(DocReader& r, const json& obj, const std::string& pointer, const char* key, T& v) {
  if (!obj.is_object()) return false;
  auto it = obj.find(key);
  if (it == obj.end()) return false;
  std::string why;
  // Converts into a copy so that a failed conversion can't leave `v` half written.
  T tmp = v;
  if (!content_detail::readValue(*it, tmp, why)) {
    r.fail(DocReader::at(pointer, key), why);
    return false;
  }
  v = tmp;
  return true;
}
}  // namespace

bool DocReader::read(const json& obj, const std::string& p, const char* key, float& v) {
  return readMember(*this, obj, p, key, v);
}
bool DocReader::read(const json& obj, const std::string& p, const char* key, int& v) {
  return readMember(*this, obj, p, key, v);
}
bool DocReader::read(const json& obj, const std::string& p, const char* key, bool& v) {
  return readMember(*this, obj, p, key, v);
}
bool DocReader::read(const json& obj, const std::string& p, const char* key, std::string& v) {
  return readMember(*this, obj, p, key, v);
}
bool DocReader::read(const json& obj, const std::string& p, const char* key, Vec2& v) {
  return readMember(*this, obj, p, key, v);
}
bool DocReader::read(const json& obj, const std::string& p, const char* key, Vec3& v) {
  return readMember(*this, obj, p, key, v);
}
bool DocReader::readColor(const json& obj, const std::string& p, const char* key, Color& v) {
  return readMember(*this, obj, p, key, v);
}
bool DocReader::read(const json& obj, const std::string& p, const char* key, Quat& v) {
  return readMember(*this, obj, p, key, v);
}

// Both ends are allowed. The value is only reported, not clamped, so callers must check ok()
// before using it.
void DocReader::range(const std::string& pointer, const char* key, float v, float lo, float hi) {
  if (v < lo || v > hi) fail(at(pointer, key), fmt::format("{} is outside {}..{}", v, lo, hi));
}

}  // namespace eng::assets_detail
