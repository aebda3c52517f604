// A scratch folder for one fuzz process, removed at exit.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace fuzz {

/// A new folder named after `name`, memory-backed when /dev/shm exists (every input
/// is written to a file there); removed when the process exits.
inline std::filesystem::path makeScratchDir(const char* name) {
  namespace fs = std::filesystem;
  static fs::path made;
  std::error_code ec;
  const fs::path base =
      fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
  std::string dir = (base / (std::string("bonecrux-fuzz-") + name + "-XXXXXX")).string();
  if (!mkdtemp(dir.data())) abort();
  made = dir;
  atexit([] {
    std::error_code ignored;
    fs::remove_all(made, ignored);
  });
  return made;
}

}  // namespace fuzz
