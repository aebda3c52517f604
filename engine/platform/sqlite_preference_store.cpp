#include "engine/platform/sqlite_preference_store.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <climits>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "engine/platform/log.h"

namespace eng {

namespace {

enum class OpenResult { Ok, Damaged, Unavailable };

bool isDamageCode(int code) {
  int primary = code & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// An empty view may carry a null pointer, which SQLite would bind as NULL.
void bindText(sqlite3_stmt* stmt, int index, std::string_view text) {
  sqlite3_bind_text(stmt, index, text.empty() ? "" : text.data(), static_cast<int>(text.size()),
                    SQLITE_STATIC);
}

std::filesystem::path withSuffix(const std::filesystem::path& path, std::string_view suffix) {
  std::filesystem::path out = path;
  out += std::string(suffix);
  return out;
}

std::string textOf(sqlite3_value* v) {
  const unsigned char* text = sqlite3_value_text(v);
  return std::string(text != nullptr ? reinterpret_cast<const char*>(text) : "",
                     static_cast<size_t>(sqlite3_value_bytes(v)));
}

// What a value holds, for the log, in the words of PreferenceEntry::valueText.
std::string describe(sqlite3_value* v) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
      return fmt::format("{}", sqlite3_value_int64(v));
    case SQLITE_FLOAT:
      return fmt::format("{}", sqlite3_value_double(v));
    case SQLITE_TEXT:
      return quotedText(textOf(v));
    case SQLITE_BLOB:
      return fmt::format("a {}-byte blob", sqlite3_value_bytes(v));
    default:
      return "NULL";
  }
}

// Puts one saved row into `into`: a value of its own type as it is, anything else as an
// unfit row (never converted, so an int row holding 2^32 + 7 does not read as 7).
void loadRow(const std::filesystem::path& path, sqlite3_value* keyValue, sqlite3_value* typeValue,
             sqlite3_value* value, MemoryPreferenceStore& into) {
  if (sqlite3_value_type(keyValue) == SQLITE_NULL) {
    logWarning("Preference store '{}': a row without a key; ignored", path.string());
    return;
  }
  const std::string key = textOf(keyValue);
  const int storage = sqlite3_value_type(value);
  const long long type =
      sqlite3_value_type(typeValue) == SQLITE_INTEGER ? sqlite3_value_int64(typeValue) : -1;
  auto unfit = [&](PreferenceType declared, std::optional<long long> integer = std::nullopt) {
    into.writeUnfit(key, UnfitPreference{declared, describe(value), integer});
  };
  switch (type) {
    case static_cast<int>(PreferenceType::Int):
      if (storage == SQLITE_INTEGER) {
        const long long i = sqlite3_value_int64(value);
        if (i >= INT_MIN && i <= INT_MAX) {
          into.write(key, PreferenceValue(static_cast<int>(i)));
        } else {
          unfit(PreferenceType::Int, i);
        }
      } else {
        unfit(PreferenceType::Int);
      }
      return;
    case static_cast<int>(PreferenceType::Float):
      if (storage == SQLITE_FLOAT || storage == SQLITE_INTEGER) {
        const double d = sqlite3_value_double(value);
        // A finite double past the float range has no float value (the cast is undefined).
        if (std::isfinite(d) && std::fabs(d) > static_cast<double>(FLT_MAX)) {
          unfit(PreferenceType::Float);
        } else {
          into.write(key, PreferenceValue(static_cast<float>(d)));
        }
      } else {
        unfit(PreferenceType::Float);
      }
      return;
    case static_cast<int>(PreferenceType::String):
      // Text, or bytes as a blob: both are a string's bytes, exactly.
      if (storage == SQLITE_TEXT || storage == SQLITE_BLOB) {
        const void* bytes = storage == SQLITE_BLOB ? sqlite3_value_blob(value) : nullptr;
        into.write(key, PreferenceValue(
                            storage == SQLITE_BLOB
                                ? std::string(static_cast<const char*>(bytes),
                                              bytes != nullptr
                                                  ? static_cast<size_t>(sqlite3_value_bytes(value))
                                                  : 0u)
                                : textOf(value)));
      } else {
        unfit(PreferenceType::String);
      }
      return;
    default:
      logWarning("Preference store '{}': key '{}' has an unknown type; ignored", path.string(),
                 key);
  }
}

// The rows read from a damaged file before it is moved aside, copied as they were, by key.
struct SalvagedRow {
  sqlite3_value* key = nullptr;
  sqlite3_value* type = nullptr;
  sqlite3_value* value = nullptr;
};
struct Salvage {
  std::map<std::string, SalvagedRow> rows;
  // The rows an ascending (descending) read has passed: what lies after (before) them up to
  // the next bad page is read already.
  std::set<std::string> readUp, readDown;
  Salvage() = default;
  Salvage(const Salvage&) = delete;
  Salvage& operator=(const Salvage&) = delete;
  ~Salvage() {
    for (auto& [key, r] : rows)
      for (sqlite3_value* v : {r.key, r.type, r.value}) sqlite3_value_free(v);
  }
  // Takes a copy of the statement's current row unless its key is held already; false on
  // a row without a text key (which no read can start from) or out of memory.
  bool add(sqlite3_stmt* stmt, std::string* keyOut) {
    sqlite3_value* key = sqlite3_column_value(stmt, 0);
    if (sqlite3_value_type(key) != SQLITE_TEXT) return false;
    *keyOut = textOf(key);
    if (rows.count(*keyOut)) return true;
    SalvagedRow row{sqlite3_value_dup(key), sqlite3_value_dup(sqlite3_column_value(stmt, 1)),
                    sqlite3_value_dup(sqlite3_column_value(stmt, 2))};
    if (row.key == nullptr || row.type == nullptr || row.value == nullptr) {
      for (sqlite3_value* v : {row.key, row.type, row.value}) sqlite3_value_free(v);
      return false;
    }
    rows.emplace(*keyOut, row);
    return true;
  }
  // Moves in the rows of `other` whose keys this one lacks.
  void merge(Salvage& other) {
    for (auto it = other.rows.begin(); it != other.rows.end();) {
      if (rows.emplace(it->first, it->second).second) {
        it = other.rows.erase(it);
      } else {
        ++it;
      }
    }
  }
};

// The rows of `salvage` worth carrying into a fresh file: keys the program stores, holding
// a value of the type they were written with (an integer too wide for an int is still
// one). The rest stay behind in the damaged copy.
bool worthCarrying(const PreferenceKeys& keys, const std::string& key, const SalvagedRow& r) {
  if (!keys.contains(key) || sqlite3_value_type(r.type) != SQLITE_INTEGER) return false;
  const int storage = sqlite3_value_type(r.value);
  switch (sqlite3_value_int64(r.type)) {
    case static_cast<int>(PreferenceType::Int):
      return storage == SQLITE_INTEGER;
    case static_cast<int>(PreferenceType::Float):
      return storage == SQLITE_FLOAT || storage == SQLITE_INTEGER;
    case static_cast<int>(PreferenceType::String):
      return storage == SQLITE_TEXT || storage == SQLITE_BLOB;
    default:
      return false;
  }
}

// Steps `sql` (its ?1 bound to `from` when given) and takes every row until the end, an
// error, or a row already passed in the same direction (`passed`).
void readRows(sqlite3* db, const char* sql, const std::string* from, Salvage& out,
              std::set<std::string>* passed) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return;
  }
  if (from != nullptr) bindText(stmt, 1, *from);
  std::string key;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    if (!out.add(stmt, &key)) continue;
    if (passed == nullptr) continue;
    if (!passed->insert(key).second) break;
  }
  sqlite3_finalize(stmt);
}

// Reads every row of a damaged file that SQLite can still reach: the whole table from
// either end (each read stops at the first bad page), each of `keys` on its own, each
// family of keys from its start and its end, and then onward from every row found, until
// no read finds another.
void salvageRows(sqlite3* db, const PreferenceKeys& keys, Salvage& out) {
  if (db == nullptr) return;
  constexpr const char* kUp = "SELECT key, type, value FROM preferences ORDER BY key";
  constexpr const char* kDown = "SELECT key, type, value FROM preferences ORDER BY key DESC";
  constexpr const char* kAbove =
      "SELECT key, type, value FROM preferences WHERE key > ?1 ORDER BY key";
  constexpr const char* kFrom =
      "SELECT key, type, value FROM preferences WHERE key >= ?1 ORDER BY key";
  constexpr const char* kBelow =
      "SELECT key, type, value FROM preferences WHERE key < ?1 ORDER BY key DESC";
  constexpr const char* kExact = "SELECT key, type, value FROM preferences WHERE key = ?1";
  readRows(db, kUp, nullptr, out, &out.readUp);
  readRows(db, kDown, nullptr, out, &out.readDown);
  for (const std::string& name : keys.names) readRows(db, kExact, &name, out, nullptr);
  for (const std::string& prefix : keys.prefixes) {
    readRows(db, kFrom, &prefix, out, &out.readUp);
    // The first text after every key with the prefix: the prefix with its last byte
    // raised (a prefix of 0xff bytes has no such text and is read from its start only).
    std::string end = prefix;
    while (!end.empty() && static_cast<unsigned char>(end.back()) == 0xff) end.pop_back();
    if (!end.empty()) {
      end.back() = static_cast<char>(static_cast<unsigned char>(end.back()) + 1);
      readRows(db, kBelow, &end, out, &out.readDown);
    }
  }
  for (bool found = true; found;) {
    found = false;
    std::vector<std::string> keysNow;
    for (const auto& [key, row] : out.rows) keysNow.push_back(key);
    const size_t before = out.rows.size();
    for (const std::string& key : keysNow) {
      if (out.readUp.insert(key).second) readRows(db, kAbove, &key, out, &out.readUp);
      if (out.readDown.insert(key).second) readRows(db, kBelow, &key, out, &out.readDown);
    }
    found = out.rows.size() != before;
  }
}

constexpr size_t kHeaderSize = 100;
// The smallest page SQLite writes: a database file is at least this long, or empty.
constexpr size_t kSmallestPage = 512;

bool validPageSize(size_t size) {
  return size >= kSmallestPage && size <= 65536 && (size & (size - 1)) == 0;
}

void putBigEndian(std::string& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i)
    bytes[at + static_cast<size_t>(i)] = static_cast<char>((value >> (24 - 8 * i)) & 0xff);
}

// `bytes` with every header field this store always writes the same way set back to that
// value, and `pageSize` as the page size: a flipped bit in the magic text, the page size,
// the journal versions, the reserved space, the payload fractions, the page count, the
// schema format or the text encoding no longer hides intact pages.
std::string mendedHeader(std::string bytes, size_t pageSize) {
  static constexpr char kMagic[] = "SQLite format 3";
  std::copy(kMagic, kMagic + sizeof kMagic, bytes.begin());  // with its NUL
  bytes[16] = static_cast<char>((pageSize >> 8) & 0xff);     // 65536 is written as 1
  bytes[17] = static_cast<char>(pageSize & 0xff);
  if (pageSize == 65536) bytes[16] = 0, bytes[17] = 1;
  bytes[18] = bytes[19] = 2;  // the write-ahead journal
  bytes[20] = 0;              // no reserved bytes per page
  bytes[21] = 64, bytes[22] = 32, bytes[23] = 32;
  // The page count as the file's length gives it, valid for the change counter it has.
  putBigEndian(bytes, 28, static_cast<uint32_t>(bytes.size() / pageSize));
  std::copy(bytes.begin() + 24, bytes.begin() + 28, bytes.begin() + 92);
  const unsigned char format = static_cast<unsigned char>(bytes[47]);
  if (bytes[44] != 0 || bytes[45] != 0 || bytes[46] != 0 || format < 1 || format > 4)
    putBigEndian(bytes, 44, 4);
  putBigEndian(bytes, 56, SQLITE_UTF8);
  return bytes;
}

std::string readWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool writeWhole(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

void removeWithJournal(const std::filesystem::path& path) {
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm", "-journal"})
    std::filesystem::remove(withSuffix(path, suffix), ec);
}

// Reads the rows of a damaged `path` again from a copy with its header mended (beside it,
// with its WAL, removed afterwards); every page size is tried when its own is no page size.
void salvageWithMendedHeader(const std::filesystem::path& path, const PreferenceKeys& keys,
                             Salvage& out) {
  const std::string bytes = readWhole(path);
  if (bytes.size() < kSmallestPage) return;
  const size_t own = (static_cast<size_t>(static_cast<unsigned char>(bytes[16])) << 8) |
                     static_cast<unsigned char>(bytes[17]);
  std::vector<size_t> sizes;
  if (validPageSize(own == 1 ? 65536 : own) && bytes.size() % (own == 1 ? 65536 : own) == 0) {
    sizes.push_back(own == 1 ? 65536 : own);
  } else {
    for (size_t size = kSmallestPage; size <= 65536; size *= 2)
      if (bytes.size() % size == 0) sizes.push_back(size);
  }
  const std::filesystem::path copy = withSuffix(path, ".salvage");
  std::error_code ec;
  for (size_t size : sizes) {
    removeWithJournal(copy);
    if (!writeWhole(copy, mendedHeader(bytes, size))) break;
    if (std::filesystem::exists(withSuffix(path, "-wal"), ec))
      std::filesystem::copy_file(withSuffix(path, "-wal"), withSuffix(copy, "-wal"), ec);
    Salvage found;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(copy.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
      salvageRows(db, keys, found);
    sqlite3_close(db);
    out.merge(found);
  }
  removeWithJournal(copy);
}

// True when this process may write the file and create files beside it (a flipped header
// byte can make SQLite open such a file read-only, which is then damage, not permission).
bool writableInPlace(const std::filesystem::path& path) {
  const std::filesystem::path dir = path.has_parent_path() ? path.parent_path() : ".";
  return access(path.c_str(), W_OK) == 0 && access(dir.c_str(), W_OK | X_OK) == 0;
}

}  // namespace

struct SqlitePreferenceStore::Database {
  sqlite3* db = nullptr;
  sqlite3_stmt* upsert = nullptr;
  sqlite3_stmt* remove = nullptr;
  sqlite3_stmt* removeAll = nullptr;
  sqlite3_stmt* selectAll = nullptr;
  std::string error;
  // The open failed in a way a damaged header also gives: the file opened read-only, or
  // SQLite called its format unsupported. Damage when the file can be written.
  bool damagedIfWritable = false;
  // What opening the fresh file after a salvage gave.
  OpenResult status = OpenResult::Ok;

  ~Database() {
    for (sqlite3_stmt* stmt : {upsert, remove, removeAll, selectAll}) sqlite3_finalize(stmt);
    sqlite3_close(db);
  }

  std::string message() const { return db != nullptr ? sqlite3_errmsg(db) : "out of memory"; }

  // Runs one pragma and returns its first text column, or nothing on failure.
  std::optional<std::string> pragma(const char* sql, int* code) {
    sqlite3_stmt* stmt = nullptr;
    *code = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    std::optional<std::string> out;
    if (*code == SQLITE_OK) {
      *code = sqlite3_step(stmt);
      if (*code == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(stmt, 0);
        out = text != nullptr ? reinterpret_cast<const char*>(text) : "";
        *code = SQLITE_OK;
      } else if (*code == SQLITE_DONE) {
        out = "";
        *code = SQLITE_OK;
      }
    }
    sqlite3_finalize(stmt);
    return out;
  }

  // `foreign`: the file is a database but our statements do not fit it (a table of that
  // name with other columns), so it is moved aside like a damaged one.
  OpenResult fail(int code, std::string_view what, bool foreign = false) {
    error = fmt::format("{}: {}", what, message());
    if ((code & 0xff) == SQLITE_ERROR) damagedIfWritable = true;
    return isDamageCode(code) || foreign ? OpenResult::Damaged : OpenResult::Unavailable;
  }

  // Opens `path` for reading and writing and loads every row into `into`; `salvage`
  // rows (from a damaged file) are written first, in one transaction.
  OpenResult open(const std::filesystem::path& path, MemoryPreferenceStore& into,
                  const Salvage* salvage = nullptr) {
    int code =
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // Opening is lazy in SQLite: a non-database file only shows at the first read.
    if (code != SQLITE_OK) return fail(code, "open");
    sqlite3_busy_timeout(db, 2000);

    // Everything up to the prepared statements only reads an existing file, so a file
    // that turns out damaged or foreign is moved aside exactly as it was found.
    std::optional<std::string> check = pragma("PRAGMA quick_check", &code);
    if (!check) return fail(code, "integrity check");
    if (*check != "ok") {
      error = fmt::format("integrity check: {}", *check);
      return OpenResult::Damaged;
    }
    // A write-protected file opens read-only without an error.
    if (sqlite3_db_readonly(db, "main") == 1) {
      error = "the file opens read-only";
      damagedIfWritable = true;
      return OpenResult::Unavailable;
    }

    code = sqlite3_exec(db,
                        "CREATE TABLE IF NOT EXISTS preferences("
                        "key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) "
                        "WITHOUT ROWID",
                        nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) return fail(code, "create table");

    struct Statement {
      sqlite3_stmt** stmt;
      const char* sql;
    };
    for (Statement s : {
             Statement{&upsert,
                       "INSERT OR REPLACE INTO preferences(key, type, value) "
                       "VALUES(?1, ?2, ?3)"},
             Statement{&remove, "DELETE FROM preferences WHERE key = ?1"},
             Statement{&removeAll, "DELETE FROM preferences"},
             Statement{&selectAll, "SELECT key, type, value FROM preferences"},
         }) {
      code = sqlite3_prepare_v3(db, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.stmt, nullptr);
      if (code != SQLITE_OK) return fail(code, "prepare", (code & 0xff) == SQLITE_ERROR);
    }

    std::optional<std::string> mode = pragma("PRAGMA journal_mode=WAL", &code);
    if (!mode) return fail(code, "journal mode");
    if (*mode != "wal") logLine("Preference store '{}' keeps a {} journal", path.string(), *mode);
    if (!pragma("PRAGMA synchronous=FULL", &code)) return fail(code, "synchronous");

    if (salvage != nullptr && !salvage->rows.empty()) {
      code = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
      if (code != SQLITE_OK) return fail(code, "copy the readable rows");
      for (const auto& [key, r] : salvage->rows) {
        sqlite3_bind_value(upsert, 1, r.key);
        sqlite3_bind_value(upsert, 2, r.type);
        sqlite3_bind_value(upsert, 3, r.value);
        // A row the fresh table refuses (a NULL key) stays behind in the damaged copy.
        sqlite3_step(upsert);
        sqlite3_reset(upsert);
        sqlite3_clear_bindings(upsert);
      }
      code = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
      if (code != SQLITE_OK) return fail(code, "copy the readable rows");
    }
    return load(path, into);
  }

  // Opens `path` read-only (a read-only data directory) and loads every row into `into`.
  OpenResult openReadOnly(const std::filesystem::path& path, MemoryPreferenceStore& into) {
    int code = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (code == SQLITE_OK) {
      code = sqlite3_prepare_v2(db, "SELECT key, type, value FROM preferences", -1, &selectAll,
                                nullptr);
    }
    if (code != SQLITE_OK) {
      // A WAL file needs its shared-memory index, which a read-only directory cannot
      // hold; the file alone can still be read as it was last checkpointed.
      sqlite3_finalize(selectAll);
      selectAll = nullptr;
      sqlite3_close(db);
      db = nullptr;
      code = sqlite3_open_v2(immutableUri(path).c_str(), &db,
                             SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
      if (code != SQLITE_OK) return fail(code, "open read-only");
      code = sqlite3_prepare_v2(db, "SELECT key, type, value FROM preferences", -1, &selectAll,
                                nullptr);
      if (code != SQLITE_OK) return fail(code, "open read-only");
    }
    return load(path, into);
  }

  static std::string immutableUri(const std::filesystem::path& path) {
    std::string uri = "file:";
    for (unsigned char c : path.string()) {
      if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
        uri += static_cast<char>(c);
      } else {
        uri += fmt::format("%{:02X}", c);
      }
    }
    return uri + "?immutable=1";
  }

  OpenResult load(const std::filesystem::path& path, MemoryPreferenceStore& into) {
    int code = SQLITE_OK;
    while ((code = sqlite3_step(selectAll)) == SQLITE_ROW) {
      loadRow(path, sqlite3_column_value(selectAll, 0), sqlite3_column_value(selectAll, 1),
              sqlite3_column_value(selectAll, 2), into);
    }
    sqlite3_reset(selectAll);
    if (code != SQLITE_DONE) {
      into.deleteAll();
      return fail(code, "read");
    }
    return OpenResult::Ok;
  }

  // Steps a write statement; false (with `error` set) when it did not commit.
  bool run(sqlite3_stmt* stmt) {
    int code = sqlite3_step(stmt);
    bool ok = code == SQLITE_DONE;
    if (!ok) error = message();
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return ok;
  }
};

bool PreferenceKeys::contains(std::string_view key) const {
  if (empty()) return true;
  return std::find(names.begin(), names.end(), key) != names.end() ||
         std::any_of(prefixes.begin(), prefixes.end(),
                     [&](const std::string& prefix) { return key.starts_with(prefix); });
}

SqlitePreferenceStore::SqlitePreferenceStore(std::filesystem::path path, PreferenceKeys keys)
    : path_(std::move(path)), keys_(std::move(keys)) {
  auto db = std::make_unique<Database>();
  OpenResult result = OpenResult::Ok;
  std::error_code sizeError;
  const bool isFile = std::filesystem::is_regular_file(path_, sizeError);
  const auto size = isFile ? std::filesystem::file_size(path_, sizeError) : 0;
  // SQLite takes an empty file for an empty database; the game never leaves one (its
  // first write makes the first page), so an empty or short file is what is left of one.
  if (isFile && !sizeError && size < kSmallestPage) {
    db->error = fmt::format("{} bytes long, too short to be a database", size);
    result = OpenResult::Damaged;
  } else {
    result = db->open(path_, cache_);
  }
  if (result == OpenResult::Unavailable && db->damagedIfWritable && isFile &&
      writableInPlace(path_))
    result = OpenResult::Damaged;
  if (result == OpenResult::Damaged) {
    cache_.deleteAll();
    salvage(db);
    if (db == nullptr) return;
    result = db->status;
  }
  if (result == OpenResult::Unavailable) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(path_, ec)) {
      // A read-only data directory (or file): play from the saved progress as it is.
      const std::string reason = db->error;
      db = std::make_unique<Database>();
      if (db->openReadOnly(path_, cache_) == OpenResult::Ok) {
        readOnly_ = true;
        logWarning(
            "Preference store '{}' cannot be written ({}); playing from the saved progress, "
            "but progress will not be saved",
            path_.string(), reason);
        return;
      }
    }
  }
  if (result != OpenResult::Ok) {
    logWarning("Preference store '{}' cannot be opened ({}); keeping preferences in memory only",
               path_.string(), db->error);
    return;
  }
  db_ = std::move(db);
}

void SqlitePreferenceStore::salvage(std::unique_ptr<Database>& db) {
  const std::string reason = db->error;
  Salvage found;
  salvageRows(db->db, keys_, found);
  db.reset();
  salvageWithMendedHeader(path_, keys_, found);
  // Rows the program does not store, or that do not hold their own type, are left behind.
  Salvage kept;
  for (auto it = found.rows.begin(); it != found.rows.end();) {
    if (worthCarrying(keys_, it->first, it->second)) {
      kept.rows.insert(found.rows.extract(it++));
    } else {
      ++it;
    }
  }
  const size_t left = found.rows.size();
  const std::string leftBehind =
      left == 0 ? std::string()
                : fmt::format(" ({} other rows it held are not used and stay in the copy)", left);

  std::error_code ec;
  std::filesystem::path aside;
  for (int n = 1;; ++n) {
    aside = withSuffix(path_, fmt::format(".damaged-{}", n));
    if (!std::filesystem::exists(aside, ec)) break;
  }
  std::filesystem::rename(path_, aside, ec);
  if (ec) {
    // The rows that could be read are played from, though nothing can be saved.
    for (const auto& [key, r] : kept.rows) loadRow(path_, r.key, r.type, r.value, cache_);
    logWarning(
        "Preference store '{}' is damaged ({}) and could not be moved aside ({}); "
        "playing from its {} readable rows{}, keeping changes in memory only",
        path_.string(), reason, ec.message(), kept.rows.size(), leftBehind);
    return;
  }
  // A WAL left beside the moved file belongs to it; the shared-memory index is rebuilt.
  std::error_code walError;
  if (std::filesystem::exists(withSuffix(path_, "-wal"), walError)) {
    std::filesystem::rename(withSuffix(path_, "-wal"), withSuffix(aside, "-wal"), walError);
  }
  std::filesystem::remove(withSuffix(path_, "-shm"), walError);
  damagedCopy_ = aside;
  logWarning(
      "Preference store '{}' is damaged ({}); moved it to '{}' and started fresh with its {} "
      "readable rows{}",
      path_.string(), reason, aside.string(), kept.rows.size(), leftBehind);
  db = std::make_unique<Database>();
  db->status = db->open(path_, cache_, &kept);
}

SqlitePreferenceStore::~SqlitePreferenceStore() = default;

bool SqlitePreferenceStore::persistent() const {
  return db_ != nullptr;
}

// Binds one pair to the upsert statement.
static void bindUpsert(sqlite3_stmt* stmt, std::string_view key, const PreferenceValue& value) {
  bindText(stmt, 1, key);
  sqlite3_bind_int(stmt, 2, static_cast<int>(value.index()));
  if (const int* i = std::get_if<int>(&value)) {
    sqlite3_bind_int(stmt, 3, *i);
  } else if (const float* f = std::get_if<float>(&value)) {
    sqlite3_bind_double(stmt, 3, static_cast<double>(*f));
  } else {
    bindText(stmt, 3, std::get<std::string>(value));
  }
}

void SqlitePreferenceStore::write(std::string_view key, PreferenceValue value) {
  if (db_) {
    bindUpsert(db_->upsert, key, value);
    if (!db_->run(db_->upsert)) {
      logWarning("Preference store '{}': could not save '{}' ({}); kept in memory only",
                 path_.string(), key, db_->error);
    }
  }
  cache_.write(key, std::move(value));
}

void SqlitePreferenceStore::writeAll(
    const std::vector<std::pair<std::string, PreferenceValue>>& values) {
  if (db_ && !values.empty()) {
    bool ok = sqlite3_exec(db_->db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok) db_->error = db_->message();
    for (size_t i = 0; ok && i < values.size(); ++i) {
      bindUpsert(db_->upsert, values[i].first, values[i].second);
      ok = db_->run(db_->upsert);
    }
    if (ok && sqlite3_exec(db_->db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
      db_->error = db_->message();
      ok = false;
    }
    if (!ok) {
      // Nothing of the change stays in the file: it is all or none, there as here.
      sqlite3_exec(db_->db, "ROLLBACK", nullptr, nullptr, nullptr);
      logWarning(
          "Preference store '{}': could not save {} keys from '{}' on ({}); kept in "
          "memory only",
          path_.string(), values.size(), values.front().first, db_->error);
    }
  }
  for (const auto& [key, value] : values) cache_.write(key, value);
}

void SqlitePreferenceStore::deleteKey(std::string_view key) {
  if (db_) {
    bindText(db_->remove, 1, key);
    if (!db_->run(db_->remove)) {
      logWarning("Preference store '{}': could not delete '{}' ({})", path_.string(), key,
                 db_->error);
    }
  }
  cache_.deleteKey(key);
}

void SqlitePreferenceStore::deleteAll() {
  if (db_ && !db_->run(db_->removeAll)) {
    logWarning("Preference store '{}': could not delete all keys ({})", path_.string(), db_->error);
  }
  cache_.deleteAll();
}

}  // namespace eng
