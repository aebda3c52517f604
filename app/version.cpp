/*
 * Collects library versions from the engine modules and the JSON header's macros into one list,
 * which the text form prints beneath the game's own version.
 */
#include "app/version.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "engine/audio/sdl_mixer_audio.h"
#include "engine/devtools/dev_overlay.h"
#include "engine/input/sdl_window.h"
#include "engine/media/animated_webp.h"
#include "engine/physics/library_version.h"

namespace app {

const char* gameVersion() {
  return BONECRUX_VERSION;
}

std::vector<eng::LibraryVersion> libraryVersions() {
  // The order of the appends below is the order of the printed lines.
  std::vector<eng::LibraryVersion> out = eng::windowLibraryVersions();
  out.push_back(eng::SdlMixerAudio::libraryVersion());
  out.push_back(eng::physicsLibraryVersion());
  for (eng::LibraryVersion& v : eng::platformLibraryVersions()) out.push_back(std::move(v));
  // This library is header-only, so its version comes from the macros seen when this file is
  // compiled.
  out.push_back(
      {"nlohmann-json", fmt::format("{}.{}.{}", NLOHMANN_JSON_VERSION_MAJOR,
                                    NLOHMANN_JSON_VERSION_MINOR, NLOHMANN_JSON_VERSION_PATCH)});
  out.push_back(eng::overlayLibraryVersion());
  out.push_back(eng::webpLibraryVersion());
  return out;
}

std::string versionText() {
  std::string out = fmt::format("bonecrux {}\n", gameVersion());
  // Names are padded to 16 columns: "nlohmann-json" has 13 characters, so three spaces precede its
  // version.
  for (const eng::LibraryVersion& v : libraryVersions())
    out += fmt::format("  {:<16}{}\n", v.name, v.version);
  return out;
}

}  // namespace app
