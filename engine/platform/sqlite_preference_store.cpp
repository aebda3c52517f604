#include "engine/platform/sqlite_preference_store.h"

#include <sqlite3.h>

#include <cctype>
#include <cfloat>
#include <climits>
#include <cmath>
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

// The rows read from a damaged file before it is moved aside, copied as they were.
struct SalvagedRow {
  sqlite3_value* key = nullptr;
  sqlite3_value* type = nullptr;
  sqlite3_value* value = nullptr;
};
struct Salvage {
  std::vector<SalvagedRow> rows;
  Salvage() = default;
  Salvage(const Salvage&) = delete;
  Salvage& operator=(const Salvage&) = delete;
  ~Salvage() {
    for (SalvagedRow& r : rows)
      for (sqlite3_value* v : {r.key, r.type, r.value}) sqlite3_value_free(v);
  }
};

}  // namespace

struct SqlitePreferenceStore::Database {
  sqlite3* db = nullptr;
  sqlite3_stmt* upsert = nullptr;
  sqlite3_stmt* remove = nullptr;
  sqlite3_stmt* removeAll = nullptr;
  sqlite3_stmt* selectAll = nullptr;
  std::string error;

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
      error = "the file is read-only";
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
      for (const SalvagedRow& r : salvage->rows) {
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

  // Reads what rows it can from a file found damaged; the connection is still open.
  void salvageInto(Salvage& out) {
    if (db == nullptr) return;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT key, type, value FROM preferences", -1, &stmt, nullptr) ==
        SQLITE_OK) {
      while (sqlite3_step(stmt) == SQLITE_ROW) {
        SalvagedRow row{sqlite3_value_dup(sqlite3_column_value(stmt, 0)),
                        sqlite3_value_dup(sqlite3_column_value(stmt, 1)),
                        sqlite3_value_dup(sqlite3_column_value(stmt, 2))};
        if (row.key == nullptr || row.type == nullptr || row.value == nullptr) {
          for (sqlite3_value* v : {row.key, row.type, row.value}) sqlite3_value_free(v);
          break;  // out of memory
        }
        out.rows.push_back(row);
      }
    }
    sqlite3_finalize(stmt);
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

SqlitePreferenceStore::SqlitePreferenceStore(std::filesystem::path path) : path_(std::move(path)) {
  auto db = std::make_unique<Database>();
  OpenResult result = db->open(path_, cache_);
  if (result == OpenResult::Damaged) {
    std::string reason = db->error;
    Salvage salvage;
    db->salvageInto(salvage);
    db.reset();
    std::error_code ec;
    std::filesystem::path aside;
    for (int n = 1;; ++n) {
      aside = withSuffix(path_, fmt::format(".damaged-{}", n));
      if (!std::filesystem::exists(aside, ec)) break;
    }
    std::filesystem::rename(path_, aside, ec);
    if (ec) {
      // The rows that could be read are played from, though nothing can be saved.
      for (const SalvagedRow& r : salvage.rows) loadRow(path_, r.key, r.type, r.value, cache_);
      logWarning(
          "Preference store '{}' is damaged ({}) and could not be moved aside ({}); "
          "playing from its {} readable rows, keeping changes in memory only",
          path_.string(), reason, ec.message(), salvage.rows.size());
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
        "readable rows",
        path_.string(), reason, aside.string(), salvage.rows.size());
    db = std::make_unique<Database>();
    result = db->open(path_, cache_, &salvage);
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

SqlitePreferenceStore::~SqlitePreferenceStore() = default;

bool SqlitePreferenceStore::persistent() const {
  return db_ != nullptr;
}

void SqlitePreferenceStore::write(std::string_view key, PreferenceValue value) {
  if (db_) {
    sqlite3_stmt* stmt = db_->upsert;
    bindText(stmt, 1, key);
    sqlite3_bind_int(stmt, 2, static_cast<int>(value.index()));
    if (const int* i = std::get_if<int>(&value)) {
      sqlite3_bind_int(stmt, 3, *i);
    } else if (const float* f = std::get_if<float>(&value)) {
      sqlite3_bind_double(stmt, 3, static_cast<double>(*f));
    } else {
      const std::string& s = std::get<std::string>(value);
      bindText(stmt, 3, s);
    }
    if (!db_->run(stmt)) {
      logWarning("Preference store '{}': could not save '{}' ({}); kept in memory only",
                 path_.string(), key, db_->error);
    }
  }
  cache_.write(key, std::move(value));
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
