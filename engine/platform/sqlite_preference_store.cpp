#include "engine/platform/sqlite_preference_store.h"

#include <sqlite3.h>

#include <string>
#include <system_error>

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

  OpenResult open(const std::filesystem::path& path, MemoryPreferenceStore& into) {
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

    while ((code = sqlite3_step(selectAll)) == SQLITE_ROW) {
      std::string key(reinterpret_cast<const char*>(sqlite3_column_text(selectAll, 0)),
                      static_cast<size_t>(sqlite3_column_bytes(selectAll, 0)));
      switch (sqlite3_column_int(selectAll, 1)) {
        case static_cast<int>(PreferenceType::Int):
          into.write(key, PreferenceValue(sqlite3_column_int(selectAll, 2)));
          break;
        case static_cast<int>(PreferenceType::Float):
          into.write(key, PreferenceValue(static_cast<float>(sqlite3_column_double(selectAll, 2))));
          break;
        case static_cast<int>(PreferenceType::String): {
          const unsigned char* text = sqlite3_column_text(selectAll, 2);
          into.write(key, PreferenceValue(std::string(
                              text != nullptr ? reinterpret_cast<const char*>(text) : "",
                              static_cast<size_t>(sqlite3_column_bytes(selectAll, 2)))));
          break;
        }
        default:
          logWarning("Preference store '{}': key '{}' has an unknown type; ignored", path.string(),
                     key);
      }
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

SqlitePreferenceStore::SqlitePreferenceStore(std::filesystem::path path) : path_(std::move(path)) {
  auto db = std::make_unique<Database>();
  OpenResult result = db->open(path_, cache_);
  if (result == OpenResult::Damaged) {
    std::string reason = db->error;
    db.reset();
    std::error_code ec;
    std::filesystem::path aside;
    for (int n = 1;; ++n) {
      aside = withSuffix(path_, fmt::format(".damaged-{}", n));
      if (!std::filesystem::exists(aside, ec)) break;
    }
    std::filesystem::rename(path_, aside, ec);
    if (ec) {
      logWarning(
          "Preference store '{}' is damaged ({}) and could not be moved aside ({}); "
          "keeping preferences in memory only",
          path_.string(), reason, ec.message());
      return;
    }
    // A WAL left beside the moved file belongs to it; the shared-memory index is rebuilt.
    std::error_code walError;
    if (std::filesystem::exists(withSuffix(path_, "-wal"), walError)) {
      std::filesystem::rename(withSuffix(path_, "-wal"), withSuffix(aside, "-wal"), walError);
    }
    std::filesystem::remove(withSuffix(path_, "-shm"), walError);
    damagedCopy_ = aside;
    logWarning("Preference store '{}' is damaged ({}); moved it to '{}' and started fresh",
               path_.string(), reason, aside.string());
    db = std::make_unique<Database>();
    result = db->open(path_, cache_);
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
