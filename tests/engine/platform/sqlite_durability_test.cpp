// A process killed in the middle of a burst of writes loses none that it reported done.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "engine/platform/log.h"
#include "engine/platform/sqlite_preference_store.h"
#include "temp_dir.h"

namespace eng {
namespace {

std::string key(int i) {
  return fmt::format("key-{}", i);
}

// The child writes key i with a type chosen by i, then the shared "counter", then
// reports i. Runs until killed (bounded, so a lost parent does not leave it spinning).
[[noreturn]] void writeBurst(const std::filesystem::path& file, int reportFd) {
  Log::get().setEcho(false);
  SqlitePreferenceStore store(file);
  if (!store.persistent()) _exit(2);
  for (int i = 0; i < 1000000; ++i) {
    switch (i % 3) {
      case 0:
        store.setInt(key(i), i);
        break;
      case 1:
        store.setFloat(key(i), static_cast<float>(i) * 0.5f);
        break;
      default:
        store.setString(key(i), fmt::format("value-{}", i));
    }
    store.setInt("counter", i);
    if (write(reportFd, &i, sizeof i) != static_cast<ssize_t>(sizeof i)) _exit(3);
  }
  _exit(0);
}

TEST(SqliteDurabilityTest, KilledWriterLosesNoReportedWrite) {
  test::TempDir dir;
  std::filesystem::path file = dir / kPreferenceFileName;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(fds[0]);
    writeBurst(file, fds[1]);
  }
  close(fds[1]);

  // Reads reports until `enough` have arrived, or to end of file when enough is 0.
  std::vector<int> reported;
  std::string pending;
  auto readReports = [&](size_t enough) {
    char buffer[256];
    while (enough == 0 || reported.size() < enough) {
      ssize_t n = read(fds[0], buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      pending.append(buffer, static_cast<size_t>(n));
      while (pending.size() >= sizeof(int)) {
        int i = 0;
        std::memcpy(&i, pending.data(), sizeof i);
        reported.push_back(i);
        pending.erase(0, sizeof i);
      }
    }
  };
  readReports(300);
  ASSERT_GE(reported.size(), 300u) << "the writer stopped before the kill";
  ASSERT_EQ(kill(pid, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
  readReports(0);  // whatever was reported before the kill landed
  close(fds[0]);

  Log::get().clear();
  Log::get().setEcho(false);
  SqlitePreferenceStore store(file);
  Log::get().setEcho(true);
  EXPECT_TRUE(store.persistent());
  EXPECT_TRUE(store.damagedCopy().empty());
  EXPECT_TRUE(Log::get().lines().empty());
  for (size_t n = 0; n < reported.size(); ++n) {
    int i = reported[n];
    ASSERT_EQ(i, static_cast<int>(n)) << "reports arrive in order";
    switch (i % 3) {
      case 0:
        ASSERT_EQ(store.getInt(key(i), -1), i) << key(i);
        break;
      case 1:
        ASSERT_EQ(store.getFloat(key(i), -1.0f), static_cast<float>(i) * 0.5f) << key(i);
        break;
      default:
        ASSERT_EQ(store.getString(key(i)), fmt::format("value-{}", i)) << key(i);
    }
  }
  // At most the one write in flight at the kill may be there beyond the reports.
  int last = reported.back();
  EXPECT_GE(store.getInt("counter", -1), last);
  EXPECT_LE(store.getInt("counter", -1), last + 1);
  EXPECT_LE(store.entries().size(), reported.size() + 2);
}

}  // namespace
}  // namespace eng
