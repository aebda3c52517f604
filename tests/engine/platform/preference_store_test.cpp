/*
 * Checks that preference stores keep typed values by key, and that the SQLite-backed one survives
 * reopening, damage and unwritable places. The first tests run one contract on a memory store and
 * a file store alike; the later ones take the file store alone and work on its file from outside.
 * A typical damage test writes a good file through a store, closes it, alters the bytes, and opens
 * a new store on the same path. It then looks at the values, the path of the copy moved aside and
 * the lines in the shared log. Closing matters, because SQLite folds its write-ahead log into the
 * main file when the last connection closes. The last tests cover how the data directory is chosen
 * and created.
 */
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include <climits>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "engine/platform/data_directory.h"
#include "engine/platform/log.h"
#include "engine/platform/preference_store.h"
#include "engine/platform/sqlite_preference_store.h"
#include "temp_dir.h"
#include "tests/support/sqlite_pages.h"

namespace eng {
namespace {

// Gives an empty string when the file cannot be opened, so a missing file and an empty one look
// alike to a caller.
std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces the whole content. The stream closes on return, so the bytes are in the file before a
// test opens a store on it.
void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// ---------------------------------------------------------------------------------------
// The typed contract, run on both stores.

struct StoreKind {
  // Becomes the suffix of the test's name, so it must be unique among the kinds and hold only
  // letters, digits or underscores.
  const char* name;
  // Called once for each test, with that test's own directory. The memory kind ignores the
  // argument.
  std::function<std::unique_ptr<PreferenceStore>(const std::filesystem::path& dir)> make;
};

class PreferenceContractTest : public ::testing::TestWithParam<StoreKind> {
 protected:
  void SetUp() override {
    // The log is shared by the whole process, so TearDown has to turn the echo back on for the
    // tests that follow.
    Log::get().setEcho(false);
    store_ = GetParam().make(dir_.path());
  }
  void TearDown() override { Log::get().setEcho(true); }
  // Declared before store_, so it is destroyed after it: the store has closed its file by the time
  // the directory object goes away.
  test::TempDir dir_;
  std::unique_ptr<PreferenceStore> store_;
};

TEST_P(PreferenceContractTest, AbsentKeysGiveTheCallersDefault) {
  PreferenceStore& s = *store_;
  EXPECT_FALSE(s.hasKey("level"));
  EXPECT_EQ(s.getInt("level", 1), 1);
  // Without a second argument the default is 0.
  EXPECT_EQ(s.getInt("level"), 0);
  EXPECT_EQ(s.getFloat("_charProgress", 0.25f), 0.25f);
  EXPECT_EQ(s.getString("_unlockedCharIds", ",0"), ",0");
  // The reads above must not have created the keys they asked for.
  EXPECT_TRUE(s.entries().empty());
}

TEST_P(PreferenceContractTest, ValuesKeepTheTypeTheyWereWrittenWith) {
  PreferenceStore& s = *store_;
  s.setInt("i", 42);
  s.setFloat("f", 0.1f);
  s.setString("s", "abc");
  EXPECT_EQ(s.getInt("i", -1), 42);
  // Exact equality is intended. 0.1f has no exact binary form, so a store that kept a shortened
  // decimal text could fail here, while widening a float to double and narrowing it back gives the
  // same float.
  EXPECT_EQ(s.getFloat("f", -1.0f), 0.1f);
  EXPECT_EQ(s.getString("s", "x"), "abc");
  // Another type's getter never converts: it gives the default.
  EXPECT_EQ(s.getFloat("i", -1.0f), -1.0f);
  EXPECT_EQ(s.getString("i", "d"), "d");
  EXPECT_EQ(s.getInt("f", -1), -1);
  EXPECT_EQ(s.getString("f", "d"), "d");
  EXPECT_EQ(s.getInt("s", -1), -1);
  EXPECT_EQ(s.getFloat("s", -1.0f), -1.0f);
  // Writing with another type replaces value and type.
  s.setString("i", "now text");
  EXPECT_EQ(s.getInt("i", -1), -1);
  EXPECT_EQ(s.getString("i"), "now text");
}

TEST_P(PreferenceContractTest, DeleteKeyAndDeleteAll) {
  PreferenceStore& s = *store_;
  s.setInt("sessionCount", 3);
  s.setInt("ratingGiven", 0);
  s.setString("day", "2026-01-01 10:00:00");
  s.deleteKey("sessionCount");
  // Deleting an absent key does nothing. Of the three keys written, two remain for the size check
  // below.
  s.deleteKey("never-written");
  EXPECT_FALSE(s.hasKey("sessionCount"));
  EXPECT_TRUE(s.hasKey("ratingGiven"));  // a stored 0 is present
  EXPECT_EQ(s.entries().size(), 2u);
  s.deleteAll();
  EXPECT_TRUE(s.entries().empty());
  EXPECT_FALSE(s.hasKey("day"));
  s.setInt("level", 2);  // still writable after deleteAll
  EXPECT_EQ(s.getInt("level", 1), 2);
}

TEST_P(PreferenceContractTest, EntriesListEveryKeySortedWithTypeAndValue) {
  PreferenceStore& s = *store_;
  s.setString("b", "x");
  s.setFloat("c", 1.5f);
  s.setInt("a", -7);
  // Written in the order b, c, a and expected as a, b, c, so the order comes from the keys and not
  // from the writes.
  std::vector<PreferenceEntry> e = s.entries();
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0].key, "a");
  EXPECT_EQ(e[0].type(), PreferenceType::Int);
  EXPECT_EQ(e[0].valueText(), "-7");
  EXPECT_EQ(e[1].key, "b");
  EXPECT_EQ(e[1].type(), PreferenceType::String);
  // String values are shown in quotes, which tells a stored "5" from the integer 5 in a listing.
  EXPECT_EQ(e[1].valueText(), "\"x\"");
  EXPECT_EQ(e[2].key, "c");
  EXPECT_EQ(preferenceTypeName(e[2].type()), "float");
  EXPECT_EQ(e[2].valueText(), "1.5");
}

TEST_P(PreferenceContractTest, AwkwardKeysAndValuesSurviveExactly) {
  PreferenceStore& s = *store_;
  // The length is given because the constructor from a plain literal would stop at the zero byte
  // and hold just "a". A store that measured text with strlen would lose the tail in the same way.
  const std::string nul("a\0b", 3);
  s.setString("", "empty key");
  // The quote in this key would end a string literal in SQL built by joining text, so the key has
  // to reach SQLite as data.
  s.setString("'; DROP TABLE preferences; --", "quoted");
  s.setString("Skin_12", nul);
  s.setString("ключ", "значение");
  s.setInt("max", INT_MAX);
  s.setInt("min", INT_MIN);
  // Below the smallest normal float, about 1.18e-38, so this is a subnormal value, which must not
  // be flushed to zero on the way.
  s.setFloat("tiny", 1e-38f);
  s.setFloat("third", 1.0f / 3.0f);
  s.setString("emptyValue", "");
  EXPECT_EQ(s.getString("", "d"), "empty key");
  EXPECT_EQ(s.getString("'; DROP TABLE preferences; --"), "quoted");
  EXPECT_EQ(s.getString("Skin_12"), nul);
  EXPECT_EQ(s.getString("ключ"), "значение");
  EXPECT_EQ(s.getInt("max"), INT_MAX);
  EXPECT_EQ(s.getInt("min"), INT_MIN);
  EXPECT_EQ(s.getFloat("tiny"), 1e-38f);
  EXPECT_EQ(s.getFloat("third"), 1.0f / 3.0f);
  EXPECT_TRUE(s.hasKey("emptyValue"));
  // A stored empty string counts as present, so the default "d" is not used.
  EXPECT_EQ(s.getString("emptyValue", "d"), "");
  // Keys are case-sensitive.
  EXPECT_FALSE(s.hasKey("skin_12"));
}

// Runs each contract test once for each kind. The last lambda names the runs, so a failure reads
// as ".../Sqlite" instead of ".../1".
INSTANTIATE_TEST_SUITE_P(
    Stores, PreferenceContractTest,
    ::testing::Values(StoreKind{"Memory",
                                [](const std::filesystem::path&) {
                                  return std::make_unique<MemoryPreferenceStore>();
                                }},
                      StoreKind{"Sqlite",
                                [](const std::filesystem::path& dir) {
                                  return std::make_unique<SqlitePreferenceStore>(
                                      dir / kPreferenceFileName);
                                }}),
    [](const ::testing::TestParamInfo<StoreKind>& p) { return p.param.name; });

// ---------------------------------------------------------------------------------------
// The SQLite file.

class SqliteStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Several tests count log lines exactly, so lines left by an earlier test must go first.
    Log::get().clear();
    Log::get().setEcho(false);
  }
  void TearDown() override { Log::get().setEcho(true); }
  test::TempDir dir_;
  // The initializer reads dir_, so dir_ has to stay declared above this member.
  std::filesystem::path file_ = dir_ / kPreferenceFileName;
};

TEST_F(SqliteStoreTest, ValuesDeletesAndTypesSurviveReopening) {
  {
    SqlitePreferenceStore s(file_);
    ASSERT_TRUE(s.persistent());
    s.setInt("level", 12);
    s.setFloat("_charProgress", 0.75f);
    s.setString("_unlockedCharIds", ",0,3");
    s.setInt("gone", 1);
    s.deleteKey("gone");
    // Written as an int and then as a float. After reopening, the int getter must give its
    // default, which shows that the type is replaced on disk together with the value.
    s.setInt("retyped", 5);
    s.setFloat("retyped", 2.5f);
  }
  SqlitePreferenceStore s(file_);
  EXPECT_EQ(s.getInt("level", 1), 12);
  EXPECT_EQ(s.getFloat("_charProgress"), 0.75f);
  EXPECT_EQ(s.getString("_unlockedCharIds", ",0"), ",0,3");
  EXPECT_FALSE(s.hasKey("gone"));
  EXPECT_EQ(s.getInt("retyped", -1), -1);
  EXPECT_EQ(s.getFloat("retyped"), 2.5f);
  // The four are level, _charProgress, _unlockedCharIds and retyped; "gone" was deleted before the
  // store closed.
  EXPECT_EQ(s.entries().size(), 4u);
  EXPECT_TRUE(s.damagedCopy().empty());
  EXPECT_TRUE(Log::get().lines().empty());

  s.deleteAll();
  // Opened while s is still open, so the deletion must already be committed and cannot wait for
  // the destructor of s.
  SqlitePreferenceStore again(file_);
  EXPECT_TRUE(again.entries().empty());
}

// Commits in the write-ahead log: frames whose header holds the database size after a
// commit (non-zero only on a transaction's last frame).
static int walCommits(const std::filesystem::path& db) {
  // SQLite names the log by adding "-wal" to the full file name, hence += and not
  // replace_extension. A missing log reads as no bytes and counts as 0 commits.
  std::filesystem::path wal = db;
  wal += "-wal";
  std::ifstream in(wal, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  // Numbers in the log's headers are big-endian. The bytes are unsigned, so values of 128 and more
  // are not sign-extended before the shifts.
  auto be32 = [&](size_t at) {
    return (uint32_t{bytes[at]} << 24) | (uint32_t{bytes[at + 1]} << 16) |
           (uint32_t{bytes[at + 2]} << 8) | uint32_t{bytes[at + 3]};
  };
  // The log's own header takes 32 bytes. This check must come before be32(8), which reads bytes 8
  // to 11 without a bounds test.
  if (bytes.size() < 32) return 0;
  const size_t page = be32(8);
  int commits = 0;
  // A frame is a 24-byte header followed by one page. With 4096-byte pages the frames start at 32,
  // 4152 and 8272. The bound leaves out a last frame that is not completely there.
  for (size_t at = 32; at + 24 + page <= bytes.size(); at += 24 + page)
    commits += be32(at + 4) != 0;
  return commits;
}

TEST_F(SqliteStoreTest, WriteAllIsOneCommitOfEveryPair) {
  SqlitePreferenceStore s(file_);
  ASSERT_TRUE(s.persistent());
  s.setInt("level", 4);
  // Counted while s stays open: closing the last connection would fold the log into the database
  // and remove it, leaving nothing to compare with.
  const int before = walCommits(file_);
  ASSERT_GT(before, 0) << "the log holds no commit to count";
  s.writeAll({{"level", PreferenceValue(5)},
              {"_coins", PreferenceValue(150)},
              {"day", PreferenceValue(std::string("2026-03-01 09:30:00"))},
              {"_coins", PreferenceValue(175)}});
  // Four separate writes would each commit and give before + 4.
  EXPECT_EQ(walCommits(file_), before + 1);
  EXPECT_EQ(s.getInt("level"), 5);
  EXPECT_EQ(s.getInt("_coins"), 175) << "the later pair wins";
  // The files as a kill would leave them hold the whole change.
  std::filesystem::copy_file(file_, dir_ / "copy2.sqlite");
  {
    // The log must be copied under the name that belongs to the copied database, or SQLite would
    // not find it and the changes not yet folded into the main file would be missing.
    std::filesystem::path wal = file_;
    wal += "-wal";
    std::filesystem::copy_file(wal, dir_ / "copy2.sqlite-wal");
  }
  SqlitePreferenceStore reopened(dir_ / "copy2.sqlite");
  EXPECT_EQ(reopened.getInt("level"), 5);
  EXPECT_EQ(reopened.getInt("_coins"), 175);
  EXPECT_EQ(reopened.getString("day"), "2026-03-01 09:30:00");
}

TEST_F(SqliteStoreTest, FileUsesWriteAheadJournal) {
  { SqlitePreferenceStore s(file_); }
  // Write-ahead mode is recorded in the database header, so a plain connection that sets nothing
  // reports it after the store has closed.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file_.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &stmt, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  // The text belongs to the statement, so it must be compared before sqlite3_finalize.
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "wal");
  sqlite3_finalize(stmt);
  sqlite3_close(db);
}

// Writes a real store with enough keys to span several pages, then damages page 2.
std::string storeWithDamagedPage(const std::filesystem::path& file) {
  {
    SqlitePreferenceStore s(file);
    // The values alone take 400 * 40 = 16000 bytes, more than three 4096-byte pages, so a second
    // page exists to be damaged.
    for (int i = 0; i < 400; ++i) s.setString(fmt::format("key-{}", i), std::string(40, 'v'));
  }
  // Read after the scope above has closed the store, so the rows are in the main file and not in a
  // log beside it.
  std::string bytes = readFile(file);
  // Bytes 4096 to 8191 are page 2. Page 1, with the file header and the schema, stays whole, so
  // the file still looks like a database until its table is read.
  for (size_t i = 4096; i < 8192 && i < bytes.size(); ++i) {
    // Any fixed mixing of i would do; what matters is that the bytes look like no page and are the
    // same on each run.
    bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
  }
  return bytes;
}

// A xorshift generator giving one byte for each step. The seed must not be zero, since zero would
// stay zero. Equal n gives equal bytes, so a test can call it again to get the expected content
// instead of keeping a copy.
std::string pseudoRandomBytes(size_t n) {
  std::string out(n, '\0');
  uint32_t x = 2463534242u;
  for (char& c : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  return out;
}

// Makes a sound SQLite file whose preferences table has one column named a. The damage here is in
// the schema, which a check of the pages alone would not find.
std::string foreignDatabase(const std::filesystem::path& file) {
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  sqlite3_exec(db, "CREATE TABLE preferences(a); INSERT INTO preferences VALUES(1);", nullptr,
               nullptr, nullptr);
  sqlite3_close(db);
  return readFile(file);
}

struct DamageCase {
  const char* name;
  // Gets the path the store will later open and may build a real file there. The returned bytes
  // are what the test then writes to that path.
  std::function<std::string(const std::filesystem::path&)> bytes;
};

// Uses WithParamInterface and not TestWithParam, because the fixture already derives from Test and
// a second Test base would be ambiguous.
class SqliteDamageTest : public SqliteStoreTest,
                         public ::testing::WithParamInterface<DamageCase> {};

TEST_P(SqliteDamageTest, DamagedFileIsMovedAsideAndTheStoreStartsFresh) {
  std::string damaged = GetParam().bytes(file_);
  writeFile(file_, damaged);
  // Making the damaged bytes may itself have opened a store, so the log is cleared after it and
  // holds just what the opening below writes.
  Log::get().clear();

  std::filesystem::path aside = file_;
  aside += ".damaged-1";
  {
    SqlitePreferenceStore s(file_);
    EXPECT_TRUE(s.persistent());
    EXPECT_TRUE(s.entries().empty());
    EXPECT_EQ(s.damagedCopy(), aside);
    // Compared inside EXPECT_TRUE so that a failure does not print kilobytes of binary data.
    EXPECT_TRUE(readFile(aside) == damaged) << "the damaged copy is kept as it was";
    // One warning that names the file and where it went.
    ASSERT_EQ(Log::get().lines().size(), 1u);
    const LogLine& line = Log::get().lines()[0];
    EXPECT_TRUE(line.warning);
    EXPECT_NE(line.text.find(file_.string()), std::string::npos) << line.text;
    EXPECT_NE(line.text.find(aside.string()), std::string::npos) << line.text;
    EXPECT_NE(line.text.find("damaged"), std::string::npos) << line.text;
    s.setInt("level", 3);
  }
  // The second opening must find a normal file: the value is saved, and no damaged copy is
  // reported for a store that was healed earlier.
  SqlitePreferenceStore reopened(file_);
  EXPECT_EQ(reopened.getInt("level", 1), 3);
  EXPECT_TRUE(reopened.damagedCopy().empty());
}

// The cases fail at different depths: 14 bytes, less than the 100-byte header; four pages' worth
// of noise; a good header with a ruined page; and a valid database with the wrong columns.
INSTANTIATE_TEST_SUITE_P(
    Damage, SqliteDamageTest,
    ::testing::Values(
        DamageCase{"ShortText", [](const std::filesystem::path&) { return "not a database"; }},
        DamageCase{"GarbageBytes",
                   [](const std::filesystem::path&) { return pseudoRandomBytes(16384); }},
        DamageCase{"CorruptPage", storeWithDamagedPage},
        DamageCase{"ForeignTable", foreignDatabase}),
    [](const ::testing::TestParamInfo<DamageCase>& p) { return p.param.name; });

TEST_F(SqliteStoreTest, EarlierDamagedCopiesAreNotOverwritten) {
  writeFile(file_, "first garbage");
  { SqlitePreferenceStore s(file_); }
  // The first store already moved its garbage aside and left a fresh file at this path, which is
  // now overwritten to cause a second rescue.
  writeFile(file_, pseudoRandomBytes(8192));
  SqlitePreferenceStore s(file_);
  std::filesystem::path first = file_, second = file_;
  first += ".damaged-1";
  second += ".damaged-2";
  // The number goes up to the first free name, so the copy from the first rescue keeps its
  // content.
  EXPECT_EQ(s.damagedCopy(), second);
  EXPECT_EQ(readFile(first), "first garbage");
  EXPECT_TRUE(readFile(second) == pseudoRandomBytes(8192));
}

TEST_F(SqliteStoreTest, UnopenableFileFallsBackToMemory) {
  writeFile(dir_ / "plain-file", "x");
  // A regular file stands where a directory is needed, so opening fails for root too, which a test
  // based on permissions could not promise.
  std::filesystem::path impossible = dir_ / "plain-file" / kPreferenceFileName;
  SqlitePreferenceStore s(impossible);
  EXPECT_FALSE(s.persistent());
  ASSERT_EQ(Log::get().lines().size(), 1u);
  EXPECT_NE(Log::get().lines()[0].text.find(impossible.string()), std::string::npos);
  EXPECT_NE(Log::get().lines()[0].text.find("memory"), std::string::npos);
  // The fallback still has to serve reads and writes for the session, though nothing reaches the
  // disk.
  s.setInt("level", 4);
  EXPECT_EQ(s.getInt("level", 1), 4);
  EXPECT_EQ(readFile(dir_ / "plain-file"), "x");
}

// Runs raw SQL on a store's file, as another program (or damage) might have left it.
void execSql(const std::filesystem::path& file, const char* sql) {
  sqlite3* db = nullptr;
  // ASSERT leaves this helper alone, not the calling test, which goes on after a failed open.
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << error;
  // SQLite allocated the message, so it is freed by SQLite; on success the pointer is null and the
  // call does nothing.
  sqlite3_free(error);
  sqlite3_close(db);
}

// Every row of a preference file as text ("key|type|storage class|value"), read without
// changing it.
std::vector<std::string> rowsOf(const std::filesystem::path& file) {
  std::vector<std::string> out;
  sqlite3* db = nullptr;
  // With immutable=1 SQLite takes no locks and ignores a write-ahead log, so no side files appear.
  // Rows still in a log would not be seen, so the store must be closed before this is called.
  const std::string uri = "file:" + file.string() + "?immutable=1";
  if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) ==
      SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    // typeof and quote keep apart values that look alike as plain text: the integer 7 gives
    // "ok|0|integer|7", while text gives "text|0|text|'abc'".
    if (sqlite3_prepare_v2(db, "SELECT key, type, typeof(value), quote(value) FROM preferences", -1,
                           &stmt, nullptr) == SQLITE_OK) {
      while (sqlite3_step(stmt) == SQLITE_ROW) {
        std::string row;
        for (int c = 0; c < 4; ++c) {
          const unsigned char* t = sqlite3_column_text(stmt, c);
          if (c) row += '|';
          if (t) row += reinterpret_cast<const char*>(t);
        }
        out.push_back(row);
      }
    }
    sqlite3_finalize(stmt);
  }
  // A failed open can still hand back a connection, so the close stands outside the check.
  sqlite3_close(db);
  // The query sets no order. Sorting lets two readings be compared as whole vectors.
  std::sort(out.begin(), out.end());
  return out;
}

TEST_F(SqliteStoreTest, RowsThatDoNotHoldTheirTypeAreNeverConverted) {
  { SqlitePreferenceStore s(file_); }
  // The second column is the declared type: 0 for int, 1 for float, 2 for string. Of the 13 rows,
  // ten hold something their type cannot take and three can be read.
  execSql(file_,
          "INSERT INTO preferences VALUES"
          "('text', 0, 'abc'), ('null', 0, NULL), ('blob', 0, x'0102'),"
          "('wide', 0, 4294967303), ('negWide', 0, -4294967303), ('real', 0, 2.5),"
          "('floatText', 1, 'x'), ('floatHuge', 1, 1e300), ('stringNull', 2, NULL),"
          "('stringInt', 2, 12), ('stringBlob', 2, x'6869'), ('ok', 0, 7), ('floatInt', 1, 3)");
  const std::vector<std::string> before = rowsOf(file_);
  Log::get().clear();
  struct Case {
    const char* key;
    PreferenceType type;
    const char* found;
    // Filled for an int row whose integer is too wide. It stays empty for stringInt, although the
    // value found there is also an integer.
    std::optional<long long> integer;
  };
  // 4294967303 is 2^32 + 7, so cutting it to 32 bits would give a believable 7, and the negative
  // one -7. 1e300 is past the float limit of about 3.4e38 and would turn into infinity.
  const Case cases[] = {
      {"text", PreferenceType::Int, "\"abc\"", std::nullopt},
      {"null", PreferenceType::Int, "NULL", std::nullopt},
      {"blob", PreferenceType::Int, "a 2-byte blob", std::nullopt},
      {"wide", PreferenceType::Int, "4294967303", 4294967303LL},
      {"negWide", PreferenceType::Int, "-4294967303", -4294967303LL},
      {"real", PreferenceType::Int, "2.5", std::nullopt},
      {"floatText", PreferenceType::Float, "\"x\"", std::nullopt},
      {"floatHuge", PreferenceType::Float, "1e+300", std::nullopt},
      {"stringNull", PreferenceType::String, "NULL", std::nullopt},
      {"stringInt", PreferenceType::String, "12", std::nullopt},
  };
  {
    SqlitePreferenceStore s(file_);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.key);
      // An unfit row counts as present, yet read() gives nothing and the getters fall back to the
      // default. Code that must tell an absent key from an unfit one has to ask unfit().
      EXPECT_TRUE(s.hasKey(c.key));
      EXPECT_FALSE(s.read(c.key).has_value());
      EXPECT_EQ(s.getInt(c.key, -1), -1);
      std::optional<UnfitPreference> row = s.unfit(c.key);
      ASSERT_TRUE(row.has_value());
      EXPECT_EQ(row->type, c.type);
      EXPECT_EQ(row->found, c.found);
      EXPECT_EQ(row->integer, c.integer);
    }
    EXPECT_EQ(s.getInt("ok"), 7);
    // Two mismatches are accepted: an integer in a float row, and a blob in a string row, whose
    // bytes 68 69 are "hi".
    EXPECT_EQ(s.getFloat("floatInt"), 3.0f);
    EXPECT_EQ(s.getString("stringBlob"), "hi");
    EXPECT_FALSE(s.unfit("ok").has_value());
    EXPECT_EQ(s.entries().size(), 3u) << "unfit rows are not listed as values";
    EXPECT_EQ(s.unfitEntries().size(), std::size(cases));
    EXPECT_TRUE(Log::get().lines().empty());
  }
  // Compared after the scope has closed the store, since rowsOf does not look into a log.
  EXPECT_EQ(rowsOf(file_), before) << "opening changed a row";

  // Writing or deleting replaces an unfit row like any other.
  SqlitePreferenceStore s(file_);
  s.setInt("wide", 3);
  s.deleteKey("text");
  EXPECT_EQ(s.getInt("wide"), 3);
  EXPECT_FALSE(s.unfit("wide").has_value());
  EXPECT_FALSE(s.hasKey("text"));
  SqlitePreferenceStore again(file_);
  EXPECT_EQ(again.getInt("wide"), 3);
  EXPECT_FALSE(again.hasKey("text"));
}

// Every single-bit flip in the file header either leaves the file usable in place or has
// it moved aside with every row copied: the data page is intact, so no row is lost.
TEST_F(SqliteStoreTest, AHeaderFlipLosesNoRow) {
  {
    SqlitePreferenceStore s(file_);
    s.setInt("level", 9);
    s.setFloat("_charProgress", 0.5f);
    s.setString("_unlockedCharIds", ",0,3");
    for (int i = 0; i < 40; ++i) s.setInt(fmt::format("Skin_{}", i), i % 4);
  }
  const std::string good = readFile(file_);
  ASSERT_EQ(rowsOf(file_).size(), 43u);
  int movedAside = 0;
  // Covers the 100 bytes of the file header with one bit for each byte. Byte 18, for example, gets
  // bit 18 % 8 = 2 flipped, turning the write version 2 of a write-ahead file into 6.
  for (size_t byte = 0; byte < 100; ++byte) {
    const int bit = static_cast<int>(byte % 8);
    std::string bytes = good;
    bytes[byte] = static_cast<char>(bytes[byte] ^ (1 << bit));
    // Removes the files of the round before. A leftover log could be replayed into the new bytes,
    // and old damaged copies would pile up.
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
      std::filesystem::remove_all(entry.path());
    writeFile(file_, bytes);
    SqlitePreferenceStore s(file_);
    SCOPED_TRACE(fmt::format("byte {} bit {}", byte, bit));
    EXPECT_TRUE(s.persistent());
    EXPECT_EQ(s.getInt("level"), 9);
    EXPECT_EQ(s.getString("_unlockedCharIds"), ",0,3");
    EXPECT_EQ(s.entries().size(), 43u);
    // Both outcomes are allowed for a single flip; the row checks above hold for either.
    if (!s.damagedCopy().empty()) {
      ++movedAside;
      EXPECT_TRUE(readFile(s.damagedCopy()) == bytes) << "the damaged copy is kept as it was";
    }
  }
  EXPECT_GT(movedAside, 0) << "no flip exercised the copy of readable rows";
}

// A header byte that makes SQLite refuse to write the file, or to read it at all, is damage
// when the file and its folder can be written: the store heals instead of playing on
// without saving (or from memory) at every launch.
TEST_F(SqliteStoreTest, AHeaderThatStopsSavingIsSalvagedWithEveryRow) {
  struct Case {
    const char* name;
    // Offset from the start of the file of the one byte that is overwritten with value.
    size_t byte;
    unsigned char value;
  };
  // Header numbers are big-endian, so the byte at 16 is the high half of the page size: 0x10 0x00
  // is 4096, and 0x30 0x00 is 12288, which is no power of two. Bytes 31, 47 and 59 are the low
  // bytes of their four-byte fields.
  const Case cases[] = {
      {"write version past 2 (opens read-only)", 18, 3},
      {"read version past 2", 19, 3},
      {"schema format 5 (unsupported file format)", 47, 5},
      {"magic text", 0, 'T'},
      {"page size not a power of two", 16, 0x30},
      {"payload fraction", 21, 65},
      {"page count past the file", 31, 0x7f},
      {"text encoding UTF-16be", 59, 3},
  };
  {
    SqlitePreferenceStore s(file_);
    s.setInt("level", 14);
    s.setInt("_coins", 2750);
    s.setString("day", "2026-03-01 08:00:00");
    s.setFloat("_charProgress", 0.25f);
  }
  const std::string good = readFile(file_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
      std::filesystem::remove_all(entry.path());
    std::string bytes = good;
    bytes[c.byte] = static_cast<char>(c.value);
    writeFile(file_, bytes);
    Log::get().clear();
    {
      SqlitePreferenceStore s(file_);
      EXPECT_TRUE(s.persistent());
      // Being persistent is not enough here: a store that opened the file without being able to
      // write it would keep the values and lose every later change.
      EXPECT_FALSE(s.readOnly());
      EXPECT_EQ(s.getInt("level"), 14);
      EXPECT_EQ(s.getInt("_coins"), 2750);
      EXPECT_EQ(s.getString("day"), "2026-03-01 08:00:00");
      EXPECT_EQ(s.getFloat("_charProgress"), 0.25f);
      EXPECT_EQ(s.entries().size(), 4u);
      ASSERT_FALSE(s.damagedCopy().empty());
      EXPECT_TRUE(readFile(s.damagedCopy()) == bytes) << "the damaged copy is kept as it was";
      ASSERT_EQ(Log::get().lines().size(), 1u);
      EXPECT_NE(Log::get().lines()[0].text.find("damaged"), std::string::npos)
          << Log::get().lines()[0].text;
      // Written to the healed file and read back by the next store, which must also open without a
      // warning.
      s.setInt("_coins", 2800);
    }
    Log::get().clear();
    SqlitePreferenceStore again(file_);
    EXPECT_EQ(again.getInt("_coins"), 2800) << "the healed store saves";
    EXPECT_EQ(again.getInt("level"), 14);
    EXPECT_TRUE(Log::get().lines().empty()) << "the next launch warns again";
  }
  EXPECT_FALSE(std::filesystem::exists(file_.string() + ".salvage"))
      << "the salvage's working copy is left behind";
}

// A store of many pages, as one played for long might be: filler rows sort before and
// after the game's, so the level and the coins sit on a middle page.
TEST_F(SqliteStoreTest, DestroyedPagesLoseOnlyTheRowsOnThem) {
  // Has to match the page size of the file, since the test computes byte offsets from page numbers
  // with it.
  constexpr size_t kPage = 4096;
  // The first list holds exact key names, the second holds prefixes. The filler prefixes must be
  // declared, because a salvage drops rows whose keys are not.
  const PreferenceKeys keys{{"level", "_coins"}, {"Filler-", "zfiller-"}};
  { SqlitePreferenceStore s(file_, keys); }
  // Adds 300 rows on each side of the two game rows. In byte order 'F' < '_' < 'l' < 'z', so
  // _coins and level sort between the two groups.
  execSql(file_,
          "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 299) "
          "INSERT INTO preferences SELECT printf('Filler-%05d', i), 2, printf('%060d', i) FROM n "
          "UNION ALL SELECT printf('zfiller-%05d', i), 2, printf('%060d', i) FROM n;"
          "INSERT INTO preferences VALUES('level', 0, 23), ('_coins', 0, 4100);");
  const std::string good = readFile(file_);
  const int pages = static_cast<int>(good.size() / kPage);
  ASSERT_GE(pages, 12);
  // The expected filler rows, built with the same zero padding as the SQL above: number 7 is
  // Filler-00007 with a value of 60 digits. The level and the coins are checked on their own.
  std::map<std::string, std::string> rows;
  for (int i = 0; i < 300; ++i) {
    rows[fmt::format("Filler-{:05}", i)] = fmt::format("{:060}", i);
    rows[fmt::format("zfiller-{:05}", i)] = fmt::format("{:060}", i);
  }
  std::map<std::string, int> pageOf;
  // The page of each key is looked up in the undamaged bytes, before any page is destroyed, so the
  // test knows which rows a case may lose.
  for (const auto& [key, value] : rows) pageOf[key] = probes::pageHolding(good, key, kPage);
  const int levelPage = probes::pageHolding(good, "level", kPage);
  const int coinsPage = probes::pageHolding(good, "_coins", kPage);
  // Keeps both neighbours of the level's page inside the range of pages that the cases destroy.
  ASSERT_GT(levelPage, 4);
  ASSERT_LT(levelPage, pages - 2);

  // Every page below the root, one at a time, and the pages on both sides of the level's.
  std::vector<std::vector<int>> cases;
  // Page numbers start at 1, and destroying pages 1 or 2 is not part of this test.
  for (int page = 3; page <= pages; ++page) cases.push_back({page});
  cases.push_back({levelPage - 1, levelPage + 1});
  for (const std::vector<int>& destroyed : cases) {
    for (bool garbage : {false, true}) {
      SCOPED_TRACE(fmt::format("pages {} destroyed with {}", fmt::join(destroyed, ", "),
                               garbage ? "garbage" : "zeros"));
      std::string bytes = good;
      // Page 3, for example, covers bytes 8192 to 12287.
      for (int page : destroyed)
        for (size_t i = 0; i < kPage; ++i)
          bytes[static_cast<size_t>(page - 1) * kPage + i] =
              garbage ? static_cast<char>((i * 2654435761u) >> 13) : '\0';
      for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
        std::filesystem::remove_all(entry.path());
      writeFile(file_, bytes);
      SqlitePreferenceStore s(file_, keys);
      ASSERT_TRUE(s.persistent());
      auto intact = [&](int page) {
        return std::find(destroyed.begin(), destroyed.end(), page) == destroyed.end();
      };
      // A row on a destroyed page may be gone, so nothing is claimed about it in that case.
      if (intact(levelPage)) {
        EXPECT_EQ(s.getInt("level"), 23);
      }
      if (intact(coinsPage)) {
        EXPECT_EQ(s.getInt("_coins"), 4100);
      }
      // Counted instead of checked row by row, so a bad case gives one failure and not hundreds.
      int lost = 0;
      for (const auto& [key, value] : rows) {
        if (intact(pageOf[key]) && s.getString(key) != value) ++lost;
      }
      EXPECT_EQ(lost, 0) << "rows on intact pages were lost";
    }
  }
}

TEST_F(SqliteStoreTest, AStoreTooShortToBeADatabaseIsDamagedAndSaysSo) {
  // The smallest page SQLite allows is 512 bytes, so 511 is the longest file that cannot be a
  // database. SQLite itself would take the empty file for a new database, but the store must
  // report it as damaged.
  for (size_t size : {0u, 1u, 100u, 511u}) {
    SCOPED_TRACE(fmt::format("{} bytes", size));
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
      std::filesystem::remove_all(entry.path());
    const std::string bytes(size, 'x');
    writeFile(file_, bytes);
    Log::get().clear();
    {
      SqlitePreferenceStore s(file_);
      EXPECT_TRUE(s.persistent());
      ASSERT_FALSE(s.damagedCopy().empty());
      EXPECT_EQ(readFile(s.damagedCopy()), bytes);
      ASSERT_EQ(Log::get().lines().size(), 1u);
      EXPECT_TRUE(Log::get().lines()[0].warning);
      EXPECT_NE(Log::get().lines()[0].text.find("too short"), std::string::npos)
          << Log::get().lines()[0].text;
      s.setInt("level", 2);
    }
    Log::get().clear();
    SqlitePreferenceStore again(file_);
    EXPECT_EQ(again.getInt("level"), 2);
    EXPECT_TRUE(Log::get().lines().empty());
  }
}

// Of a damaged file, only rows of the keys the program stores, holding their own type, are
// carried forward; the rest would be read by nothing, or warned about at every launch.
// A sound file keeps every row.
TEST_F(SqliteStoreTest, ASalvageCarriesOnlyDeclaredRowsThatHoldTheirType) {
  const PreferenceKeys keys{{"level", "_coins", "day"}, {"Skin_"}};
  { SqlitePreferenceStore s(file_, keys); }
  execSql(file_,
          "INSERT INTO preferences VALUES('level', 0, 6), ('Skin_4', 0, 2), ('day', 2, 'd'),"
          "('_coins', 0, 'abc'), ('stray', 0, 1), ('Skin_9', 9, 1), ('wide', 0, 4294967303)");
  {
    SqlitePreferenceStore sound(file_, keys);
    // The six are level, Skin_4, day and stray as values, with _coins and wide as unfit rows.
    // Skin_9 has type 9, which is none of the three types, so neither list holds it; the row still
    // stays in the file.
    EXPECT_EQ(sound.entries().size() + sound.unfitEntries().size(), 6u) << "a sound file lost rows";
  }
  EXPECT_EQ(rowsOf(file_).size(), 7u);
  std::string bytes = readFile(file_);
  // Raises the low byte of the schema format to 5, a format SQLite refuses. The rows stay intact,
  // so whatever is missing afterwards was dropped by choice.
  bytes[47] = 5;
  writeFile(file_, bytes);
  Log::get().clear();
  {
    SqlitePreferenceStore s(file_, keys);
    EXPECT_EQ(s.getInt("level"), 6);
    EXPECT_EQ(s.getInt("Skin_4"), 2);
    EXPECT_EQ(s.getString("day"), "d");
    // Each is dropped for its own reason: _coins holds text in an int row, stray is not declared,
    // Skin_9 matches a prefix but has an unknown type, and wide is both undeclared and too large
    // for an int.
    for (const char* dropped : {"_coins", "stray", "Skin_9", "wide"}) {
      SCOPED_TRACE(dropped);
      EXPECT_FALSE(s.hasKey(dropped));
    }
    ASSERT_EQ(Log::get().lines().size(), 1u);
    EXPECT_NE(Log::get().lines()[0].text.find("4 other rows"), std::string::npos)
        << Log::get().lines()[0].text;
    EXPECT_TRUE(readFile(s.damagedCopy()) == bytes) << "the damaged copy is kept as it was";
  }
  // Three rows went forward: level, Skin_4 and day. The other four are still in the damaged copy.
  EXPECT_EQ(rowsOf(file_).size(), 3u);
  Log::get().clear();
  SqlitePreferenceStore again(file_, keys);
  EXPECT_TRUE(Log::get().lines().empty()) << "a dropped row still warns at the next launch";
}

// Test processes often run as root, which any directory lets write: the reader then drops
// to an unprivileged user in a child process.
bool runUnprivileged(const std::function<bool()>& body) {
  // A process that is not root is already bound by the permissions, so the body runs directly.
  if (geteuid() != 0) return body();
  pid_t pid = fork();
  if (pid == 0) {
    // The group is given up first, because after setuid the process would no longer have the right
    // to change it. Exit code 3 makes the caller see false, so the body never runs as root by
    // accident.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    // _exit skips the destructors and exit handlers inherited from the parent, so the child
    // neither cleans up the parent's objects nor goes on to run further tests. The result travels
    // in the exit code alone.
    _exit(body() ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal also gives false.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(SqliteStoreTest, AReadOnlyDataDirectoryIsPlayedFromAndSaysSoOnce) {
  {
    SqlitePreferenceStore s(file_);
    s.setInt("level", 7);
    s.setString("_unlockedCharIds", ",0,2");
  }
  const std::string bytes = readFile(file_);
  // Write permission is taken from the directory and not from the file: SQLite would have to
  // create its log files beside the database.
  std::filesystem::permissions(dir_.path(),
                               std::filesystem::perms::owner_write |
                                   std::filesystem::perms::group_write |
                                   std::filesystem::perms::others_write,
                               std::filesystem::perm_options::remove);
  // The body gathers its checks in a bool, because a failed EXPECT inside a forked child would be
  // recorded in the child's memory and never reach this process.
  const bool ok = runUnprivileged([&] {
    Log::get().clear();
    SqlitePreferenceStore s(file_);
    bool good = s.getInt("level", 1) == 7 && s.getString("_unlockedCharIds") == ",0,2" &&
                s.readOnly() && !s.persistent();
    good = good && Log::get().lines().size() == 1 &&
           Log::get().lines()[0].text.find("will not be saved") != std::string::npos &&
           Log::get().lines()[0].text.find(file_.string()) != std::string::npos;
    s.setInt("level", 8);  // kept for the session, without a warning per write
    good = good && s.getInt("level") == 8 && Log::get().lines().size() == 1;
    // The child shares the standard error stream, so printing the log there is how its content
    // becomes visible when a check fails.
    if (!good)
      for (const LogLine& l : Log::get().lines()) std::fprintf(stderr, "%s\n", l.text.c_str());
    return good;
  });
  // Restored before the results are checked, so the directory is writable again for cleanup
  // whatever the outcome.
  std::filesystem::permissions(dir_.path(), std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add);
  EXPECT_TRUE(ok);
  EXPECT_TRUE(readFile(file_) == bytes) << "a read-only store wrote to its file";
}

// ---------------------------------------------------------------------------------------
// The data directory.

TEST(DataDirectoryTest, ResolvesOverrideThenXdgThenHome) {
  struct Case {
    // Used exactly as given, without adding the application name, which the other two sources do
    // get.
    const char* overridePath;
    const char* xdg;
    const char* home;
    const char* expected;
  };
  // An empty string counts as not set, and a relative XDG path is passed over for the home
  // directory. With no source at all the result is an empty path.
  const Case cases[] = {
      {"/custom/dir", "/xdg", "/home/u", "/custom/dir"},
      {"", "/xdg", "/home/u", "/xdg/bonecrux"},
      {nullptr, "/xdg", "/home/u", "/xdg/bonecrux"},
      {nullptr, nullptr, "/home/u", "/home/u/.local/share/bonecrux"},
      {nullptr, "", "/home/u", "/home/u/.local/share/bonecrux"},
      {nullptr, "relative/xdg", "/home/u", "/home/u/.local/share/bonecrux"},
      {nullptr, nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(resolveDataDirectory("bonecrux", c.overridePath, c.xdg, c.home).string(), c.expected)
        << (c.overridePath ? c.overridePath : "null") << " " << (c.xdg ? c.xdg : "null");
  }
}

TEST(DataDirectoryTest, CreatesTheDirectoryWithItsParents) {
  test::TempDir dir;
  std::filesystem::path wanted = dir / "a" / "b" / "data";
  EXPECT_EQ(dataDirectory("bonecrux", wanted.c_str()), wanted);
  EXPECT_TRUE(std::filesystem::is_directory(wanted));

  const char* oldXdg = std::getenv("XDG_DATA_HOME");
  // Copied at once, since the setenv below may change or free the text that getenv points to.
  std::string saved = oldXdg ? oldXdg : "";
  setenv("XDG_DATA_HOME", (dir / "xdg").c_str(), 1);
  std::filesystem::path fromEnv = dataDirectory("bonecrux");
  // Restored before the checks. Unset and empty are different states of the environment, so a
  // variable that was absent is removed again and not set to "".
  if (oldXdg) {
    setenv("XDG_DATA_HOME", saved.c_str(), 1);
  } else {
    unsetenv("XDG_DATA_HOME");
  }
  EXPECT_EQ(fromEnv, dir / "xdg" / "bonecrux");
  EXPECT_TRUE(std::filesystem::is_directory(fromEnv));
}

}  // namespace
}  // namespace eng
