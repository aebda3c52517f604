// The preference store kept in one SQLite database file.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/preference_store.h"

namespace eng {

/// The keys a program stores, by exact name and by prefix (a family of keys such as one
/// per character): what a salvage looks for in a damaged file and carries forward. An
/// empty list stands for every key.
struct PreferenceKeys {
  std::vector<std::string> names;
  std::vector<std::string> prefixes;

  bool empty() const { return names.empty() && prefixes.empty(); }
  /// True when `key` is one of the names or starts with one of the prefixes (or the list
  /// is empty).
  bool contains(std::string_view key) const;
};

/// A PreferenceStore on one SQLite file (WAL journal, synchronous=FULL). Every set and
/// delete is its own committed transaction before the call returns, and writeAll is one
/// transaction for all its pairs, so a crash or a kill at any moment keeps every write
/// that returned, and never half of a writeAll. Reads come from a copy in memory that
/// is loaded at open and kept in step with every write.
///
/// Opening never fails and never throws:
/// - a file that is not a database, is damaged, or is too short to be a database has every
///   row that can still be read copied into a fresh file, and is moved aside to
///   "<file>.damaged-<n>" (the first n from 1 that is free; its WAL goes along as
///   "<file>.damaged-<n>-wal"), with one warning naming both paths; when it cannot be
///   moved, the readable rows are kept in memory. A file that SQLite opens read-only or
///   calls an unsupported format while the file and its folder can be written is damaged
///   (a flipped header byte does that), not read-only. The salvage reads every row it
///   can reach from both ends of the table and around every key it finds, looks up each
///   of `keys` on its own, and reads the file again with its header mended, so one bad
///   page loses only the rows on it; of what it reads, only rows of `keys` holding a
///   value of their own type are carried forward;
/// - a file that can be read but not written (a read-only data directory) is loaded as it
///   is, with one warning that progress will not be saved; writes then live in memory;
/// - a file that cannot be opened at all (no such directory, no permission) gives a store
///   that keeps its values in memory only for the life of the object, with one warning.
/// A row that does not hold a value of its own type is loaded as an unfit row
/// (PreferenceStore::unfit), never converted.
/// A write that the database refuses later (disk full) is logged and kept in memory.
/// Main thread only; one store per file per process.
class SqlitePreferenceStore : public PreferenceStore {
 public:
  explicit SqlitePreferenceStore(std::filesystem::path path, PreferenceKeys keys = {});
  ~SqlitePreferenceStore() override;
  SqlitePreferenceStore(const SqlitePreferenceStore&) = delete;
  SqlitePreferenceStore& operator=(const SqlitePreferenceStore&) = delete;

  /// The database file asked for.
  const std::filesystem::path& path() const { return path_; }
  /// False when the file could not be opened or written and values live in memory only.
  bool persistent() const;
  /// True when the file was loaded but cannot be written.
  bool readOnly() const { return readOnly_; }
  /// Where a damaged file found at open was moved; empty when none was.
  const std::filesystem::path& damagedCopy() const { return damagedCopy_; }

  void deleteKey(std::string_view key) override;
  void deleteAll() override;
  std::vector<PreferenceEntry> entries() const override { return cache_.entries(); }
  std::optional<PreferenceValue> read(std::string_view key) const override {
    return cache_.read(key);
  }
  std::optional<UnfitPreference> unfit(std::string_view key) const override {
    return cache_.unfit(key);
  }
  std::vector<std::pair<std::string, UnfitPreference>> unfitEntries() const override {
    return cache_.unfitEntries();
  }
  void write(std::string_view key, PreferenceValue value) override;
  void writeAll(const std::vector<std::pair<std::string, PreferenceValue>>& values) override;

 private:
  struct Database;
  // Moves a damaged file aside and opens a fresh one with what could be read from it.
  void salvage(std::unique_ptr<Database>& db);

  std::filesystem::path path_;
  PreferenceKeys keys_;
  std::filesystem::path damagedCopy_;
  std::unique_ptr<Database> db_;
  MemoryPreferenceStore cache_;
  bool readOnly_ = false;
};

/// The file name of the preference database inside the data directory.
inline constexpr const char* kPreferenceFileName = "preferences.sqlite";

}  // namespace eng
