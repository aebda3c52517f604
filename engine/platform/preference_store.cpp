/*
 * Implements the typed getters on top of a store's virtual read(), the log text of values, and the
 * in-memory store. Each getter fetches a variant and takes it only if it holds the requested type.
 * The in-memory store keeps values and unfit rows in two maps; write and writeUnfit each clear the
 * key from the other map, so a key is in at most one of them.
 */
#include "engine/platform/preference_store.h"

#include <fmt/format.h>

namespace eng {

std::string_view preferenceTypeName(PreferenceType type) {
  switch (type) {
    case PreferenceType::Int:
      return "int";
    case PreferenceType::Float:
      return "float";
    case PreferenceType::String:
      return "string";
  }
  // Reached only by a value outside the enum, such as one cast from an integer.
  return "?";
}

std::string quotedText(std::string_view text, size_t maxBytes) {
  std::string out = "\"";
  // The limit counts input bytes, not output: one escaped byte adds four characters.
  for (size_t i = 0; i < text.size() && i < maxBytes; ++i) {
    // Unsigned, so a byte such as 0xe9 is written as \xe9 and not as a negative number.
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c > 0x7e) {
      out += fmt::format("\\x{:02x}", c);
    } else {
      out += static_cast<char>(c);
    }
  }
  if (text.size() > maxBytes) out += "...";
  return out + "\"";
}

std::string PreferenceEntry::valueText() const {
  if (const int* i = std::get_if<int>(&value)) return fmt::format("{}", *i);
  if (const float* f = std::get_if<float>(&value)) return fmt::format("{}", *f);
  return quotedText(std::get<std::string>(value));
}

int PreferenceStore::getInt(std::string_view key, int defaultValue) const {
  std::optional<PreferenceValue> value = read(key);
  const int* i = value ? std::get_if<int>(&*value) : nullptr;
  return i != nullptr ? *i : defaultValue;
}

float PreferenceStore::getFloat(std::string_view key, float defaultValue) const {
  std::optional<PreferenceValue> value = read(key);
  const float* f = value ? std::get_if<float>(&*value) : nullptr;
  return f != nullptr ? *f : defaultValue;
}

std::string PreferenceStore::getString(std::string_view key, std::string_view defaultValue) const {
  std::optional<PreferenceValue> value = read(key);
  std::string* s = value ? std::get_if<std::string>(&*value) : nullptr;
  // Moves out of the local copy that read() returned, so the stored string is untouched.
  return s != nullptr ? std::move(*s) : std::string(defaultValue);
}

void MemoryPreferenceStore::deleteKey(std::string_view key) {
  // std::less<> lets find take a string_view without building a string; erasing by iterator then
  // avoids a second lookup.
  auto it = values_.find(key);
  if (it != values_.end()) values_.erase(it);
  auto bad = unfit_.find(key);
  if (bad != unfit_.end()) unfit_.erase(bad);
}

void MemoryPreferenceStore::deleteAll() {
  values_.clear();
  unfit_.clear();
}

std::optional<UnfitPreference> MemoryPreferenceStore::unfit(std::string_view key) const {
  auto it = unfit_.find(key);
  if (it == unfit_.end()) return std::nullopt;
  return it->second;
}

void MemoryPreferenceStore::writeUnfit(std::string_view key, UnfitPreference row) {
  auto it = values_.find(key);
  if (it != values_.end()) values_.erase(it);
  unfit_.insert_or_assign(std::string(key), std::move(row));
}

std::vector<PreferenceEntry> MemoryPreferenceStore::entries() const {
  std::vector<PreferenceEntry> out;
  out.reserve(values_.size());
  // Map order gives the sorting by key that entries() promises.
  for (const auto& [key, value] : values_) out.push_back(PreferenceEntry{key, value});
  return out;
}

std::optional<PreferenceValue> MemoryPreferenceStore::read(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

void MemoryPreferenceStore::write(std::string_view key, PreferenceValue value) {
  auto bad = unfit_.find(key);
  if (bad != unfit_.end()) unfit_.erase(bad);
  auto it = values_.find(key);
  if (it != values_.end()) {
    // An existing key is assigned in place, whatever type it held; only a new key needs its own
    // string.
    it->second = std::move(value);
  } else {
    values_.emplace(std::string(key), std::move(value));
  }
}

}  // namespace eng
