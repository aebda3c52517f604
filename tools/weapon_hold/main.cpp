// weapon_hold [--level N] [--seed S] [--runs K] [--seconds T] [--no-obstacles]
//             [--weapons ID,ID,...]
//   Holds each weapon of the catalogue on the ragdoll for T seconds (5 by default) in a
//   fresh headless world of level N (5 by default), the way a player uses it, and prints
//   the bones it broke, one line per weapon:
//   - a gun or the flame thrower: the finger goes down beside the body and stays down, keeping 2.2
//   m to the
//     body's side as it moves; the gun fires at the nearest bone;
//   - a melee weapon: grabbed by one touch that swings it through the body and back;
//   - a thrown weapon: three taps a second beside the body, each throwing a copy.
//   Bones are counted until a second after the hold (what is in flight still lands).
//   With --no-obstacles the room's hazards are switched off, so only the weapon breaks.
//   With --runs K each weapon is held K times, with the seeds S to S+K-1, and the means
//   are printed (the bones with the least and the most of any run).
//   For the projectiles it also counts what they did: fired, heard on a bone (a contact
//   event), met a bone unheard (turned aside where their own sweep found a body part with a
//   bone, with no contact heard at all), and touching another projectile.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "engine/content/library.h"
#include "engine/core/world.h"
#include "engine/input/scripted_input.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/log.h"
#include "engine/platform/preference_store.h"
#include "engine/platform/random.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_system.h"
#include "game/flow/gameManager.h"
#include "game/ragdoll/Player.h"
#include "game/services/level_state.h"
#include "game/weapons/BulleteAndKnife.h"
#include "game/weapons/FlameThrower.h"
#include "game/weapons/Guns.h"
#include "game/weapons/pickWeapone.h"
#include "game/weapons/weapon_catalogue.h"
#include "game/world_builder.h"
#include "tests/support/projectile_probe.h"

namespace {

using probes::ProjectileProbe;
using probes::ProjectileRecord;

constexpr float kFrame = 1.0f / 60.0f;

struct Shots {
  int fired = 0;
  int heard = 0;
  int unheard = 0;
  int touches = 0;
};

struct Outcome {
  std::string name;
  std::string kind;
  int price = 0;
  int bones = 0;
  Shots shots;
};

struct Options {
  int level = 5;
  uint64_t seed = 12345;
  float seconds = 5.0f;
  bool obstacles = true;
  int runs = 1;
  std::vector<int> weapons;
};

Outcome hold(const Options& opt, int id) {
  Outcome out;
  eng::Random::shared().seed(opt.seed);
  game::WorldBackends backends;
  auto source = std::make_unique<eng::ScriptedInput>();
  eng::ScriptedInput* script = source.get();
  backends.input = std::move(source);
  game::GameWorld built = game::buildWorld(std::move(backends));
  if (!built.ok()) {
    out.name = "(no world)";
    return out;
  }
  eng::World& world = *built.world;
  eng::PreferenceStore* prefs = world.get<eng::PreferenceStore>();
  prefs->setInt("level", opt.level);
  prefs->setString("_unlocked_Weapon", ",0,1,2,3,4,5,6,7,8,9,10,11,12");
  world.loadSceneNow(built.firstScene);
  world.run(30, kFrame);
  game::gameManager* gm = world.findObjectOfType<game::gameManager>(true);
  if (!gm || id < 0 || id >= static_cast<int>(gm->weapons().weaponPrice.size())) {
    out.name = "(no such weapon)";
    return out;
  }
  out.name = gm->weapons().weaponName[static_cast<size_t>(id)];
  out.price = gm->weapons().weaponPrice[static_cast<size_t>(id)];
  if (!opt.obstacles)
    for (eng::Object* o : world.findObjectsWithTag("obstacle")) o->setActive(false);
  gm->startGame();
  world.run(40, kFrame);
  gm->DEV_SelectWeapon(id);
  world.run(2, kFrame);

  eng::Camera* cam = eng::Camera::main(world);
  game::Player* player = gm->getPlayer();
  if (!cam || !player || !player->spine) return out;
  auto screen = [&](eng::Vec3 p) { return eng::Vec2(cam->worldToScreenPoint(p)); };
  auto spine = [&] { return player->spine->transform().position(); };
  const eng::UiSystem* ui = world.get<eng::UiSystem>();
  const eng::Vec2 size(1080.0f, 1920.0f);
  const int before = gm->BoneCount();
  eng::Object* held = gm->weapons().currentWeapone.get();
  // A flame thrower is held like a gun: beside the body, over its top.
  const bool gun =
      held && (held->getComponent<game::Guns>() || held->getComponent<game::FlameThrower>());
  const bool flame = held && held->getComponent<game::FlameThrower>();
  const bool melee = held && held->getComponent<game::pickWeapone>();
  out.kind = flame ? "flame" : gun ? "gun" : melee ? "melee" : "thrown";

  std::vector<ProjectileRecord> records;
  const int frames = static_cast<int>(opt.seconds / kFrame + 0.5f);
  const int tail = static_cast<int>(1.0f / kFrame + 0.5f);
  const eng::Vec3 start = spine();
  // Guns and thrown weapons work from the side of the room the body is not near.
  const float side = start.x > 0.0f ? -1.0f : 1.0f;
  eng::Vec2 finger{0.0f};
  for (int f = 0; f < frames + tail; ++f) {
    const int64_t next = world.time().frameCount + 1;
    if (f < frames) {
      if (gun) {
        // Round the body over its top, from the open side to the other: the gun keeps its
        // muzzle on whichever bone is nearest.
        const float t = static_cast<float>(f) / static_cast<float>(frames);
        const float a = glm::radians(side > 0.0f ? 15.0f + 150.0f * t : 165.0f - 150.0f * t);
        finger = screen(spine() + 2.2f * eng::Vec3(std::cos(a), std::sin(a), 0.0f));
        if (f == 0)
          script->at(next).down(finger);
        else
          script->at(next).move(finger);
      } else if (melee) {
        // Through the body and back, 0.4 s a way.
        const float phase = static_cast<float>(f % 48) / 24.0f;
        const float x = phase < 1.0f ? 1.0f - 2.0f * phase : -3.0f + 2.0f * phase;
        finger = screen(spine() + eng::Vec3(x * 2.0f, 0.6f - 0.4f * std::abs(x), 0.0f));
        if (f == 0)
          script->at(next).down(finger);
        else
          script->at(next).move(finger);
      } else if (f % 20 == 0) {
        // From all round the body's top, in turn.
        static constexpr float kAngles[] = {20.0f, 160.0f, 60.0f, 120.0f, 90.0f, 40.0f, 140.0f};
        const float a = glm::radians(kAngles[(f / 20) % 7]);
        finger = screen(spine() + 2.6f * eng::Vec3(std::cos(a), std::sin(a), 0.0f));
        // On the screen and off the interface, as a player taps.
        finger = glm::clamp(finger, eng::Vec2(40.0f), size - eng::Vec2(40.0f));
        for (int tries = 0; tries < 8 && ui && ui->handlerObjectAt(world, finger); ++tries)
          finger.y += 80.0f;
        script->at(next).down(finger);
        script->at(next + 1).up(finger);
      }
    } else if (f == frames && (gun || melee)) {
      script->at(next).up(finger);
    }
    world.run(1, kFrame);
    for (eng::Object* o : world.allObjects())
      if (o->getComponent<game::BulleteAndKnife>() && !o->getComponent<ProjectileProbe>()) {
        auto* probe = o->addComponent<ProjectileProbe>();
        probe->records = &records;
        probe->index = records.size();
        records.emplace_back();
      }
    if (gm->BoneCount() <= 0) break;
  }
  out.bones = before - gm->BoneCount();
  for (const ProjectileRecord& r : records) {
    ++out.shots.fired;
    out.shots.heard += r.heardBone;
    out.shots.unheard += r.metUnheard;
    out.shots.touches += r.projectileContacts;
  }
  // The probes go with the world; the records they point at go after it.
  built.world.reset();
  return out;
}

int usage() {
  fmt::print(stderr,
             "usage: weapon_hold [--level N] [--seed S] [--runs K] [--seconds T] "
             "[--no-obstacles] [--weapons ID,ID,...]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--level" && i + 1 < argc) {
      opt.level = std::atoi(argv[++i]);
    } else if (a == "--seed" && i + 1 < argc) {
      opt.seed = std::strtoull(argv[++i], nullptr, 10);
    } else if (a == "--seconds" && i + 1 < argc) {
      opt.seconds = std::strtof(argv[++i], nullptr);
    } else if (a == "--runs" && i + 1 < argc) {
      opt.runs = std::atoi(argv[++i]);
    } else if (a == "--no-obstacles") {
      opt.obstacles = false;
    } else if (a == "--weapons" && i + 1 < argc) {
      for (const char* p = argv[++i]; *p;) {
        char* end = nullptr;
        opt.weapons.push_back(static_cast<int>(std::strtol(p, &end, 10)));
        if (end == p) return usage();
        p = *end == ',' ? end + 1 : end;
      }
    } else {
      return usage();
    }
  }
  if (opt.level < 1 || opt.seconds <= 0.0f || opt.runs < 1) return usage();
  eng::Log::get().setEcho(false);
  if (opt.weapons.empty()) {
    // Every weapon the catalogue has.
    eng::ContentLibrary library;
    const eng::Document* doc = library.document(std::string(game::kWeaponCatalogPath));
    const size_t n = doc && doc->json.contains("weapons") ? doc->json["weapons"].size() : 0;
    for (size_t id = 0; id < n; ++id) opt.weapons.push_back(static_cast<int>(id));
  }
  if (opt.runs == 1)
    fmt::print("level {}, seed {}, {:.1f} s hold{}\n", opt.level, opt.seed, opt.seconds,
               opt.obstacles ? "" : ", hazards off");
  else
    fmt::print("level {}, seeds {} to {}, {:.1f} s hold{}; means (bones: least-most)\n", opt.level,
               opt.seed, opt.seed + static_cast<uint64_t>(opt.runs) - 1, opt.seconds,
               opt.obstacles ? "" : ", hazards off");
  fmt::print("{:>2}  {:<12} {:<6} {:>5}  {:>5} {:>7}  {:>6} {:>6} {:>8} {:>8}\n", "id", "weapon",
             "kind", "price", "bones", "", "fired", "heard", "unheard", "touches");
  for (int id : opt.weapons) {
    Outcome first;
    double bones = 0, fired = 0, heard = 0, unheard = 0, touches = 0;
    int least = 99, most = 0;
    for (int r = 0; r < opt.runs; ++r) {
      Options one = opt;
      one.seed = opt.seed + static_cast<uint64_t>(r);
      const Outcome o = hold(one, id);
      if (r == 0) first = o;
      bones += o.bones;
      least = std::min(least, o.bones);
      most = std::max(most, o.bones);
      fired += o.shots.fired;
      heard += o.shots.heard;
      unheard += o.shots.unheard;
      touches += o.shots.touches;
    }
    const double n = opt.runs;
    const std::string spread = opt.runs > 1 ? fmt::format("({}-{})", least, most) : "";
    fmt::print("{:>2}  {:<12} {:<6} {:>5}  {:>5.3g} {:>7}  {:>6.4g} {:>6.4g} {:>8.3g} {:>8.3g}\n",
               id, first.name, first.kind, first.price, bones / n, spread, fired / n, heard / n,
               unheard / n, touches / n);
    std::fflush(stdout);
  }
  return 0;
}
