// store_faults [work-dir]: damages a preference store in every way it measures and prints
// what opening it again gave back, as a table per fault:
// - every single-bit flip of the 100-byte file header (800 cases) of a store whose one
//   data page stays intact;
// - each page of a 28-page store destroyed in turn, by zeros and by garbage (56 cases),
//   with the level and the coins on a middle page;
// - a store of 0 and of 1 byte.
// A case "keeps" when the store opens writable, holds every row that sat on an intact
// page, and a value written then is there at the next open. Built against an older store
// (STORE_FAULTS_PLAIN_OPEN) it opens without the key list.
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "engine/platform/log.h"
#include "engine/platform/sqlite_preference_store.h"
#include "tests/support/sqlite_pages.h"

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void clearDir(const fs::path& dir) {
  for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
}

// The rows of a store the game might have written: ints, a float, strings.
const std::map<std::string, eng::PreferenceValue>& gameRows() {
  static const std::map<std::string, eng::PreferenceValue> rows = [] {
    std::map<std::string, eng::PreferenceValue> r;
    r["level"] = 9;
    r["_coins"] = 1234;
    r["_charId"] = 2;
    r["_bonusId"] = 1;
    r["lastBonusPlayed"] = 6;
    r["_unlockedCharIds"] = std::string(",0,2");
    r["_unlocked_Weapon"] = std::string(",0,3");
    r["_charProgress"] = 0.5f;
    r["day"] = std::string("2026-01-01 09:00:00");
    r["dayCount"] = 3;
    r["dailyBonus"] = 3;
    r["sessionCount"] = 2;
    r["setting_sound"] = 0;
    for (int i = 0; i < 6; ++i) r[fmt::format("Skin_{}", i)] = i % 4;
    return r;
  }();
  return rows;
}

#ifndef STORE_FAULTS_PLAIN_OPEN
eng::PreferenceKeys declaredKeys() {
  eng::PreferenceKeys keys;
  for (const auto& [key, value] : gameRows())
    if (!key.starts_with("Skin_")) keys.names.push_back(key);
  keys.prefixes = {"Skin_", "Filler-", "zfiller-"};
  return keys;
}
#endif

std::unique_ptr<eng::SqlitePreferenceStore> openStore(const fs::path& file) {
#ifdef STORE_FAULTS_PLAIN_OPEN
  return std::make_unique<eng::SqlitePreferenceStore>(file);
#else
  return std::make_unique<eng::SqlitePreferenceStore>(file, declaredKeys());
#endif
}

void writeRows(const fs::path& file, const std::map<std::string, eng::PreferenceValue>& rows) {
  { auto s = openStore(file); }
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO preferences VALUES(?1, ?2, ?3)", -1, &stmt,
                     nullptr);
  for (const auto& [key, value] : rows) {
    sqlite3_bind_text(stmt, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(stmt, 2, static_cast<int>(value.index()));
    if (const int* i = std::get_if<int>(&value))
      sqlite3_bind_int(stmt, 3, *i);
    else if (const float* f = std::get_if<float>(&value))
      sqlite3_bind_double(stmt, 3, static_cast<double>(*f));
    else
      sqlite3_bind_text(stmt, 3, std::get<std::string>(value).c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(stmt);
    sqlite3_reset(stmt);
  }
  sqlite3_finalize(stmt);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);  // the last connection checkpoints the journal into the file
}

struct Outcome {
  bool readOnly = false;
  bool memoryOnly = false;
  bool levelKept = false;
  bool coinsKept = false;
  int rowsWanted = 0;
  int rowsKept = 0;
  bool writeKept = false;
  size_t warnings = 0;
  size_t warningsNextOpen = 0;
  bool keeps() const { return !readOnly && !memoryOnly && rowsKept == rowsWanted && writeKept; }
};

// Opens the damaged `bytes` as the store and checks it against `wanted` (the rows on intact
// pages), then writes a value and opens it twice more.
Outcome tryOpen(const fs::path& dir, const std::string& bytes,
                const std::map<std::string, eng::PreferenceValue>& wanted) {
  clearDir(dir);
  const fs::path file = dir / "progress.db";
  writeFile(file, bytes);
  Outcome o;
  eng::Log::get().clear();
  {
    auto s = openStore(file);
    o.warnings = eng::Log::get().lines().size();
    o.readOnly = s->readOnly();
    o.memoryOnly = !s->persistent() && !s->readOnly();
    o.levelKept = s->read("level") == eng::PreferenceValue(9);
    o.coinsKept = s->read("_coins") == eng::PreferenceValue(1234);
    o.rowsWanted = static_cast<int>(wanted.size());
    for (const auto& [key, value] : wanted) {
      if (s->read(key) == value)
        ++o.rowsKept;
      else if (std::getenv("STORE_FAULTS_VERBOSE"))
        fmt::print("  missing '{}'\n", key);
    }
    s->setInt("probe", 77);
  }
  eng::Log::get().clear();
  {
    auto s = openStore(file);
    o.writeKept = s->getInt("probe", 0) == 77;
  }
  eng::Log::get().clear();
  { auto s = openStore(file); }
  o.warningsNextOpen = eng::Log::get().lines().size();
  return o;
}

struct Tally {
  int cases = 0, keeps = 0, readOnly = 0, memoryOnly = 0, levelLost = 0, everyRowLost = 0,
      someRowsLost = 0, writeLost = 0, warnAgain = 0, silent = 0;
  void add(const Outcome& o) {
    ++cases;
    if (o.keeps()) ++keeps;
    if (o.readOnly) ++readOnly;
    if (o.memoryOnly) ++memoryOnly;
    if (!o.levelKept) ++levelLost;
    if (o.rowsKept == 0) ++everyRowLost;
    if (o.rowsKept > 0 && o.rowsKept < o.rowsWanted) ++someRowsLost;
    if (!o.writeKept) ++writeLost;
    if (o.warningsNextOpen > 0) ++warnAgain;
    if (!o.keeps() && o.warnings == 0) ++silent;
  }
  void print(const char* what) const {
    fmt::print(
        "{:<28} cases {:>4} | keep {:>4} | read-only {:>3} | memory-only {:>3} | level lost "
        "{:>3} | every row lost {:>3} | some rows lost {:>3} | write lost {:>3} | warns at "
        "next open {:>3} | lost without a warning {:>3}\n",
        what, cases, keeps, readOnly, memoryOnly, levelLost, everyRowLost, someRowsLost, writeLost,
        warnAgain, silent);
  }
};

void headerFlips(const fs::path& dir) {
  const fs::path file = dir / "progress.db";
  clearDir(dir);
  writeRows(file, gameRows());
  const std::string good = readFile(file);
  Tally all;
  std::map<int, Tally> byByte;
  std::vector<std::string> notKept;
  for (size_t byte = 0; byte < 100; ++byte)
    for (int bit = 0; bit < 8; ++bit) {
      std::string bytes = good;
      bytes[byte] = static_cast<char>(bytes[byte] ^ (1 << bit));
      const Outcome o = tryOpen(dir, bytes, gameRows());
      all.add(o);
      if (!o.keeps())
        notKept.push_back(fmt::format("{}.{}{}{}{}", byte, bit, o.readOnly ? "ro" : "",
                                      o.memoryOnly ? "mem" : "", o.rowsKept == 0 ? "-all" : ""));
    }
  fmt::print("Header: a {}-byte store of {} rows, one data page\n", good.size(), gameRows().size());
  all.print("single-bit header flips");
  fmt::print("  not kept (byte.bit): {}\n", fmt::join(notKept, " "));
}

void pageCases(const fs::path& dir) {
  const fs::path file = dir / "progress.db";
  constexpr size_t kPage = 4096;
  std::map<std::string, eng::PreferenceValue> rows;
  std::string good;
  // Filler keys sort before the game's (uppercase) and after them ("z"), so the level
  // sits in the middle of the tree.
  for (int before = 100; before < 4000; before += 10) {
    rows = gameRows();
    for (int i = 0; i < before; ++i) rows[fmt::format("Filler-{:05}", i)] = std::string(60, 'f');
    for (int i = 0; i < before + 100; ++i)
      rows[fmt::format("zfiller-{:05}", i)] = std::string(60, 'z');
    clearDir(dir);
    writeRows(file, rows);
    good = readFile(file);
    if (good.size() / kPage >= 28) break;
  }
  const int pages = static_cast<int>(good.size() / kPage);
  const int levelPage = probes::pageHolding(good, "level", kPage);
  fmt::print("Pages: a {}-page store of {} rows, the level on page {}, the coins on page {}\n",
             pages, rows.size(), levelPage, probes::pageHolding(good, "_coins", kPage));
  // Which rows sit on which page: each key is looked for in the raw pages.
  std::map<std::string, int> pageOfKey;
  for (const auto& [key, value] : rows) pageOfKey[key] = probes::pageHolding(good, key, kPage);
  Tally all;
  std::vector<std::string> notKept;
  for (int page = 1; page <= pages; ++page)
    for (int garbage = 0; garbage < 2; ++garbage) {
      std::string bytes = good;
      uint32_t x = 2463534242u + static_cast<uint32_t>(page);
      for (size_t i = 0; i < kPage; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes[static_cast<size_t>(page - 1) * kPage + i] = garbage ? static_cast<char>(x) : '\0';
      }
      std::map<std::string, eng::PreferenceValue> wanted;
      for (const auto& [key, value] : rows)
        if (pageOfKey[key] != page) wanted[key] = value;
      if (std::getenv("STORE_FAULTS_VERBOSE"))
        fmt::print(" page {}{}\n", page, garbage ? "g" : "z");
      const Outcome o = tryOpen(dir, bytes, wanted);
      all.add(o);
      if (!o.keeps())
        notKept.push_back(fmt::format("{}{}:{}/{}{}", page, garbage ? "g" : "z", o.rowsKept,
                                      o.rowsWanted, o.levelKept ? "" : "-L"));
    }
  all.print("one page destroyed");
  fmt::print("  not kept (page z|g: rows kept/readable, -L level lost): {}\n",
             fmt::join(notKept, " "));
}

void shortFiles(const fs::path& dir) {
  for (const std::string& bytes : {std::string(), std::string(1, 'x')}) {
    clearDir(dir);
    const fs::path file = dir / "progress.db";
    writeFile(file, bytes);
    eng::Log::get().clear();
    auto s = openStore(file);
    fmt::print("A {}-byte store: {} warning(s){}\n", bytes.size(), eng::Log::get().lines().size(),
               s->damagedCopy().empty() ? "" : ", moved aside");
  }
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path dir = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "store_faults";
  fs::create_directories(dir);
  eng::Log::get().setEcho(false);
  headerFlips(dir);
  pageCases(dir);
  shortFiles(dir);
  return 0;
}
