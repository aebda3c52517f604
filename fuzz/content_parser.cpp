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
#include "scratch_dir.h"

namespace fs = std::filesystem;

namespace {

fs::path gRoot;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  eng::Log::get().setEcho(false);
  gRoot = fuzz::makeScratchDir("content");
  fs::copy(fs::path(BONECRUX_SOURCE_DIR) / "fuzz/content", gRoot, fs::copy_options::recursive);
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
