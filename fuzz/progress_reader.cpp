// Fuzzes the saved-progress reader: each input is written as the progress file, opened
// through SqlitePreferenceStore (which salvages or sets aside what it cannot use) and every
// entry read back with each getter; then the file it left is opened and read once more.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "engine/platform/log.h"
#include "engine/platform/sqlite_preference_store.h"
#include "scratch_dir.h"

namespace fs = std::filesystem;

namespace {

fs::path gDir;

void readEverything(const fs::path& file) {
  eng::SqlitePreferenceStore store(file);
  for (const eng::PreferenceEntry& e : store.entries()) {
    (void)e.valueText();
    (void)store.read(e.key);
    (void)store.unfit(e.key);
    (void)store.hasKey(e.key);
    (void)store.getInt(e.key, -1);
    (void)store.getFloat(e.key, -1.0f);
    (void)store.getString(e.key, "none");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  eng::Log::get().setEcho(false);
  // Memory-backed when there is one: the store syncs every write to disk.
  gDir = fuzz::makeScratchDir("progress");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The file, its WAL and anything a damaged store was moved aside to: gone before each input.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(gDir, ec)) fs::remove_all(entry.path(), ec);
  const fs::path file = gDir / eng::kPreferenceFileName;
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  readEverything(file);
  readEverything(file);
  eng::Log::get().clear();
  return 0;
}
