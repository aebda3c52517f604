// room_shot OUTDIR [TEMPLATE...] [--y Y] [--at min|max] [--size WxH] [--activate CHILD]
//   Renders level templates with the standard framing (a camera at (0, Y, -15) looking
//   along +z, 60 degrees, 540 x 960 by default) and writes OUTDIR/<name>.png for each.
//   With no template, every "Levels/Level-*" document is shot. --at takes the camera
//   height from the template's "minCameraY" or "maxCameraY" marker; --activate turns on
//   an inactive child of the template's root (a variant layout) before the shot. Run it under
//   SDL_VIDEODRIVER=offscreen when there is no display.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "engine/content/library.h"
#include "engine/core/world.h"
#include "engine/input/sdl_window.h"
#include "engine/platform/log.h"
#include "engine/render/camera.h"
#include "engine/render/gl_renderer.h"
#include "game/world_builder.h"

namespace fs = std::filesystem;

namespace {

int usage() {
  fmt::print(stderr,
             "usage: room_shot OUTDIR [TEMPLATE...] [--y Y] [--at min|max] [--size WxH] "
             "[--activate CHILD]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  fs::path out = argv[1];
  std::vector<std::string> templates;
  float cameraY = 4.0f;
  std::string at, activate;
  int width = 540, height = 960;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--y" && i + 1 < argc) {
      cameraY = std::strtof(argv[++i], nullptr);
    } else if (a == "--at" && i + 1 < argc) {
      at = argv[++i];
      if (at != "min" && at != "max") return usage();
    } else if (a == "--activate" && i + 1 < argc) {
      activate = argv[++i];
    } else if (a == "--size" && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2) return usage();
    } else if (!a.empty() && a[0] == '-') {
      return usage();
    } else {
      templates.push_back(a);
    }
  }
  if (templates.empty()) {
    for (const auto& e : fs::directory_iterator(eng::ContentLibrary::defaultRoot() / "Levels"))
      if (e.path().extension() == ".json")
        templates.push_back("Levels/" + e.path().stem().string());
    std::sort(templates.begin(), templates.end());
  }
  fs::create_directories(out);

  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  eng::WindowOptions wo;
  wo.title = "room_shot";
  wo.width = width;
  wo.height = height;
  wo.hidden = true;
  wo.vsync = false;
  std::string why;
  auto window = eng::SdlWindow::open(wo, &why);
  if (!window) {
    fmt::print(stderr, "room_shot: no GL window: {}\n", why);
    return 1;
  }
  int failures = 0;
  for (const std::string& path : templates) {
    auto gl = std::make_unique<eng::GlRenderer>();
    if (!gl->ok()) {
      fmt::print(stderr, "room_shot: the renderer did not start\n");
      return 1;
    }
    eng::GlRenderer* renderer = gl.get();
    // The game's own world: rooms hold obstacles and restylers. No scene is loaded.
    game::WorldBackends backends;
    backends.renderer = std::move(gl);
    backends.drawableSize = eng::Vec2(window->drawableSize());
    game::GameWorld built = game::buildWorld(std::move(backends));
    eng::World& world = *built.world;
    eng::ContentLibrary& content = *built.content;
    eng::ContentErrors errors;
    eng::Object* level = content.instantiate(path, world, nullptr, &errors);
    for (const eng::ContentError& e : errors) fmt::print(stderr, "{}\n", e.toString());
    if (!level) {
      ++failures;
      continue;
    }
    if (!activate.empty()) {
      eng::Object* child = level->find(activate);
      if (!child) {
        fmt::print(stderr, "room_shot: {} has no child '{}'\n", path, activate);
        ++failures;
        continue;
      }
      child->setActive(true);
    }
    float y = cameraY;
    if (!at.empty())
      if (eng::Object* marker = level->find(at == "min" ? "minCameraY" : "maxCameraY"))
        y = marker->transform().position().y;

    eng::Object* camObj = world.createObject("Main Camera");
    camObj->setTag("MainCamera");
    camObj->transform().setPosition({0.0f, y, -15.0f});
    auto* cam = camObj->addComponent<eng::Camera>();
    cam->fieldOfView = 60.0f;
    cam->backgroundColor = {0.93f, 0.90f, 0.96f, 1.0f};
    eng::Object* sun = world.createObject("Sun");
    sun->transform().setRotation(eng::eulerDegrees(42.0f, 28.0f, 0.0f));
    sun->addComponent<eng::Light>()->intensity = 1.0f;

    world.step(1.0f / 60.0f);
    std::string name = path.substr(path.find_last_of('/') + 1);
    std::string suffix = (activate.empty() ? "" : "-" + activate) + (at.empty() ? "" : "-" + at);
    fs::path file = out / (name + suffix + ".png");
    if (!renderer->screenshot(file.string())) {
      fmt::print(stderr, "room_shot: could not write {}\n", file.string());
      ++failures;
    } else {
      fmt::print("{}\n", file.string());
    }
    window->swap();
  }
  return failures == 0 ? 0 : 1;
}
