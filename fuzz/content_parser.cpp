// Fuzzes the content loader with one JSON document per input. The document is written
// into a small content folder, beside a few assets and templates it may name (fuzz/content),
// and checked as content_check checks every document: parsed, then by its kind compiled
// and instantiated (templates, scenes), installed (scene lists) or loaded by its asset
// loader, with the engine's real component registry and loaders.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "engine/assets/engine_types.h"
#include "engine/content/check.h"
#include "engine/content/library.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/platform/log.h"

namespace fs = std::filesystem;

namespace {

fs::path gRoot;

void removeRoot() {
  std::error_code ec;
  fs::remove_all(gRoot, ec);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  eng::Log::get().setEcho(false);
  // Memory-backed when there is one: every input is written as a file.
  std::error_code ec;
  fs::path base =
      fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
  std::string dir = (base / "bonecrux-fuzz-content-XXXXXX").string();
  if (!mkdtemp(dir.data())) abort();
  gRoot = dir;
  fs::copy(fs::path(BONECRUX_SOURCE_DIR) / "fuzz/content", gRoot, fs::copy_options::recursive);
  atexit(removeRoot);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    std::ofstream out(gRoot / "Fuzz.json", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  // A fresh library and world each time: nothing one input leaves behind shapes the next.
  eng::ContentLibrary library(gRoot);
  eng::World world;
  world.emplace<eng::Physics>();
  eng::registerEngineTypes(world, library);
  eng::ContentErrors errors;
  eng::checkDocument(library, world, "Fuzz", errors);
  for (const eng::ContentError& e : errors) (void)e.toString();
  eng::Log::get().clear();
  return 0;
}
