// The real executable on saved progress a player's machine might hold: bad values end
// in a clean headless run that plays from sound ones and leaves every saved row as it was;
// a read-only data directory is played from.
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/platform/log.h"
#include "engine/platform/sqlite_preference_store.h"

namespace {

namespace fs = std::filesystem;

// The file name the executable keeps its progress in, inside --data-dir.
constexpr const char* kProgressFile = "progress.db";

struct GameRun {
  int exitCode = -1;
  nlohmann::json report;
};

// Runs bonecrux headless for a few seconds of frames; `asUser` >= 0 runs it as that user.
GameRun runGame(const fs::path& dataDir, const fs::path& reportPath, int asUser = -1) {
  const std::string data = dataDir.string(), report = reportPath.string();
  pid_t pid = fork();
  if (pid == 0) {
    if (asUser >= 0 && (setgid(asUser) != 0 || setuid(asUser) != 0)) _exit(97);
    execl(BONECRUX_EXE, BONECRUX_EXE, "--headless", "--frames", "60", "--data-dir", data.c_str(),
          "--report", report.c_str(), static_cast<char*>(nullptr));
    _exit(98);
  }
  GameRun run;
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  std::ifstream in(reportPath);
  if (in) run.report = nlohmann::json::parse(in, nullptr, false);
  return run;
}

// Every row as "key|type|storage class|value", read without changing the file.
std::vector<std::string> rowsOf(const fs::path& file) {
  std::vector<std::string> out;
  sqlite3* db = nullptr;
  const std::string uri = "file:" + file.string() + "?immutable=1";
  if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) ==
      SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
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
  sqlite3_close(db);
  std::sort(out.begin(), out.end());
  return out;
}

class SavedProgressRun : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::Log::get().setEcho(false);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = fs::path(::testing::TempDir()) /
            ("bonecrux-progress-" + std::to_string(getpid()) + "-" + info->name());
    fs::remove_all(root_);
    data_ = root_ / "data";
    fs::create_directories(data_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(data_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
  }
  // A store with some progress and one raw row written as `sql` values.
  void seed(const std::string& rawRow) {
    {
      eng::SqlitePreferenceStore store(data_ / kProgressFile);
      ASSERT_TRUE(store.persistent());
      store.setInt("_coins", 250);
      store.setString("_unlockedCharIds", ",0,2");
    }
    if (rawRow.empty()) return;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((data_ / kProgressFile).c_str(), &db), SQLITE_OK);
    const std::string sql = "INSERT OR REPLACE INTO preferences VALUES" + rawRow;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    sqlite3_close(db);
  }
  static int linesAbout(const nlohmann::json& report, const std::string& key) {
    int n = 0;
    for (const auto& line : report["log"])
      if (line.get<std::string>().find("'" + key + "'") != std::string::npos) ++n;
    return n;
  }
  fs::path root_;
  fs::path data_;
};

TEST_F(SavedProgressRun, BadSavedValuesEndCleanlyAndChangeNothingSaved) {
  struct Case {
    const char* key;
    const char* row;  // (key, type, value) as SQL
    const char* field;
    int expected;
  };
  const Case cases[] = {
      {"level", "('level', 0, -4)", "level", 1},
      {"level", "('level', 0, -60)", "level", 1},
      {"level", "('level', 0, 0)", "level", 1},
      {"level", "('level', 0, 'nine')", "level", 1},
      {"level", "('level', 0, NULL)", "level", 1},
      {"level", "('level', 0, 4294967303)", "level", 1000000},
      {"_charId", "('_charId', 0, 1000)", "characterId", 0},
      {"temp_charId", "('temp_charId', 0, 1000)", "characterId", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    fs::remove_all(data_);
    fs::create_directories(data_);
    seed(c.row);
    const std::vector<std::string> before = rowsOf(data_ / kProgressFile);
    const GameRun run = runGame(data_, root_ / "report.json");
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_TRUE(run.report.is_object()) << "no report";
    EXPECT_EQ(run.report["game"][c.field], c.expected);
    EXPECT_TRUE(run.report["prefs"].contains(c.key)) << "the report lists every saved row";
    EXPECT_FALSE(run.report["game"]["levelTemplate"].get<std::string>().empty());
    EXPECT_EQ(linesAbout(run.report, c.key), 1) << run.report["log"].dump(1);
    // Every level load writes the daily bonus's and the rating prompt's counters; every
    // row that was there is left as it was.
    std::vector<std::string> after = rowsOf(data_ / kProgressFile);
    std::erase_if(after, [](const std::string& row) {
      for (const char* key : {"day|", "dayCount|", "sessionCount|"})
        if (row.rfind(key, 0) == 0) return true;
      return false;
    });
    EXPECT_EQ(after, before);
  }
}

TEST_F(SavedProgressRun, AReadOnlyDataDirectoryPlaysTheSavedLevel) {
  seed("('level', 0, 7)");
  const std::vector<std::string> before = rowsOf(data_ / kProgressFile);
  fs::permissions(data_, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  // The report goes where the player may write; root writes anywhere, so it plays as
  // an unprivileged user.
  const fs::path out = root_ / "out";
  fs::create_directories(out);
  fs::permissions(out, fs::perms::all);
  const GameRun run = runGame(data_, out / "report.json", geteuid() == 0 ? 65534 : -1);
  EXPECT_EQ(run.exitCode, 0);
  ASSERT_TRUE(run.report.is_object()) << "no report";
  EXPECT_EQ(run.report["game"]["level"], 7);
  int notices = 0;
  for (const auto& line : run.report["log"])
    if (line.get<std::string>().find("will not be saved") != std::string::npos) ++notices;
  EXPECT_EQ(notices, 1) << run.report["log"].dump(1);
  EXPECT_EQ(rowsOf(data_ / kProgressFile), before);
}

}  // namespace
