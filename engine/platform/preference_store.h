// Saved progress as typed key-value pairs: ints, floats and strings by key.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace eng {

enum class PreferenceType { Int, Float, String };

/// A stored value; the alternative is the type it was written with.
using PreferenceValue = std::variant<int, float, std::string>;

/// One key as listed by PreferenceStore::entries().
struct PreferenceEntry {
  std::string key;
  PreferenceValue value;

  PreferenceType type() const { return static_cast<PreferenceType>(value.index()); }
  /// The value as text ("12", "0.5", "\"abc\""), for logs and reports; strings as
  /// quotedText.
  std::string valueText() const;
};

/// A saved row that does not hold a value of its own type (an int row holding text, NULL,
/// a blob or an integer beyond 32 bits; a float row holding text): kept apart from the
/// values, so no getter reads it as something it is not, and left in the store as it is.
struct UnfitPreference {
  /// The type the row was written with.
  PreferenceType type = PreferenceType::Int;
  /// What it holds, for logs: "NULL", "a 3-byte blob", "4294967303", "\"abc\"".
  std::string found;
  /// The integer, when it holds one that does not fit the type.
  std::optional<long long> integer;
};

/// `text` in double quotes with '"', '\\' and every byte outside printable ASCII escaped
/// ("\\x0a"), so a saved string of any bytes is safe in a log line; longer than
/// `maxBytes`, it is cut there and ends in "...".
std::string quotedText(std::string_view text, size_t maxBytes = 80);

/// "int", "float" or "string".
std::string_view preferenceTypeName(PreferenceType type);

/// A persistent key-value store. Keys are case-sensitive and any string is a valid key.
/// A key holds one value at a time and that value keeps the type it was written with:
/// reading it with another type's getter returns the caller's default (an int key read
/// with getFloat gives the default, never a conversion). Writing a key with another type
/// replaces the old value and its type. Main thread only.
class PreferenceStore {
 public:
  virtual ~PreferenceStore() = default;

  /// The value of `key`, or `defaultValue` when the key is absent or holds another type.
  int getInt(std::string_view key, int defaultValue = 0) const;
  float getFloat(std::string_view key, float defaultValue = 0.0f) const;
  std::string getString(std::string_view key, std::string_view defaultValue = {}) const;

  void setInt(std::string_view key, int value) { write(key, PreferenceValue(value)); }
  void setFloat(std::string_view key, float value) { write(key, PreferenceValue(value)); }
  void setString(std::string_view key, std::string_view value) {
    write(key, PreferenceValue(std::string(value)));
  }

  /// True when `key` holds a value of any type, or an unfit row.
  bool hasKey(std::string_view key) const { return read(key).has_value() || unfit(key); }
  /// Removes `key`; absent keys are ignored.
  virtual void deleteKey(std::string_view key) = 0;
  /// Removes every key.
  virtual void deleteAll() = 0;
  /// Every key with its type and value, sorted by key.
  virtual std::vector<PreferenceEntry> entries() const = 0;

  /// The stored value of `key` with its type, or nothing when absent.
  virtual std::optional<PreferenceValue> read(std::string_view key) const = 0;
  /// Stores `value` under `key`, replacing any value of any type.
  virtual void write(std::string_view key, PreferenceValue value) = 0;
  /// Stores every pair as one change: a store on a file commits them in one transaction,
  /// so a crash keeps all of them or none (a coin reward and the level it came with).
  /// Later pairs win over earlier ones under the same key.
  virtual void writeAll(const std::vector<std::pair<std::string, PreferenceValue>>& values) {
    for (const auto& [key, value] : values) write(key, value);
  }
  /// The unfit row under `key`, or nothing (read() then gives nothing for the key).
  /// Writing or deleting the key replaces it.
  virtual std::optional<UnfitPreference> unfit(std::string_view key) const {
    (void)key;
    return std::nullopt;
  }
  /// Every unfit row, sorted by key (none are listed by entries()).
  virtual std::vector<std::pair<std::string, UnfitPreference>> unfitEntries() const { return {}; }
};

/// A store that lives only as long as the object: tests, and the fallback when no file
/// can be opened.
class MemoryPreferenceStore : public PreferenceStore {
 public:
  void deleteKey(std::string_view key) override;
  void deleteAll() override;
  std::vector<PreferenceEntry> entries() const override;
  std::optional<PreferenceValue> read(std::string_view key) const override;
  void write(std::string_view key, PreferenceValue value) override;
  std::optional<UnfitPreference> unfit(std::string_view key) const override;
  std::vector<std::pair<std::string, UnfitPreference>> unfitEntries() const override {
    return {unfit_.begin(), unfit_.end()};
  }
  /// Holds an unfit row under `key` in place of any value (what a file store loaded).
  void writeUnfit(std::string_view key, UnfitPreference row);

 private:
  std::map<std::string, PreferenceValue, std::less<>> values_;
  std::map<std::string, UnfitPreference, std::less<>> unfit_;
};

}  // namespace eng
