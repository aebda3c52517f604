// Component and asset types the content tests register; the engine has none of its own.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/content/library.h"
#include "engine/content/template.h"
#include "engine/core/component.h"
#include "engine/core/reflect.h"

namespace eng::testing {

/// An asset type with its own document kind.
struct Swatch {
  Color color{0.0f};
};

// Registered with the library, and the type that Probe's target and targets handles point at;
// awake on a Probe copies its value to show whether the handle was already set.
class Target : public Component {
  ENG_COMPONENT(Target)
 public:
  int value = 0;
  void reflect(FieldVisitor& v) override { field(v, "value", value); }
};

// Common base of Box and Ball, so a Ref<Shape> can hold either one. registerTestTypes registers
// the two derived types but not this one.
class Shape : public Component {
  ENG_COMPONENT(Shape)
};
class Box : public Shape {
  ENG_COMPONENT(Box)
 public:
  Vec3 size{1.0f};
  void reflect(FieldVisitor& v) override { field(v, "size", size); }
};
class Ball : public Shape {
  ENG_COMPONENT(Ball)
};

/// Every kind of designer field, and a record of what awake saw.
class Probe : public Component {
  ENG_COMPONENT(Probe)
 public:
  enum class Mode { Idle, Run, Stop };

  bool flag = false;
  int count = 0;
  float force = 0.0f;
  std::string label;
  Vec2 size2{0.0f};
  Vec3 offset{0.0f};
  Color tint{0.0f};
  Quat turn = quatIdentity();
  Mode mode = Mode::Idle;
  Ref<Object> other;
  Ref<Target> target;
  Ref<Shape> shape;
  Ref<Box> box;
  std::vector<Ref<Target>> targets;
  std::vector<int> numbers;
  std::vector<std::vector<float>> grid;
  std::shared_ptr<Swatch> swatch;
  std::shared_ptr<Template> spawn;

  // The -1 defaults differ from the fields' own defaults, so a Probe whose awake never ran can be
  // told from one that saw a force of 0. targetValue is also -1 when awake ran with an empty
  // target; awoken separates the two cases.
  struct Seen {
    bool awoken = false;
    float force = -1.0f;
    int targetValue = -1;
    bool otherSet = false;
    size_t targetsSize = 0;
    int enablesBefore = -1;
  } seen;
  /// onEnable calls across every Probe, for ordering checks.
  static inline int enables = 0;

  // Copies the fields as they stand at this moment, so later changes don't hide what was missing.
  // enablesBefore takes the shared count: two Probes that both awake before either is enabled
  // record the same number.
  void awake() override {
    seen.awoken = true;
    seen.force = force;
    seen.targetValue = target ? target->value : -1;
    seen.otherSet = static_cast<bool>(other);
    seen.targetsSize = targets.size();
    seen.enablesBefore = enables;
  }
  void onEnable() override { ++enables; }

  void reflect(FieldVisitor& v) override {
    field(v, "flag", flag);
    field(v, "count", count);
    field(v, "force", force);
    field(v, "label", label);
    field(v, "size2", size2);
    field(v, "offset", offset);
    field(v, "tint", tint);
    field(v, "turn", turn);
    field(v, "mode", mode);
    field(v, "other", other);
    field(v, "target", target);
    field(v, "shape", shape);
    field(v, "box", box);
    field(v, "targets", targets);
    field(v, "numbers", numbers);
    field(v, "grid", grid);
    field(v, "swatch", swatch);
    field(v, "spawn", spawn);
  }
};

inline void registerTestTypes(ContentLibrary& lib) {
  lib.components().registerType<Target>();
  lib.components().registerType<Box>();
  lib.components().registerType<Ball>();
  lib.components().registerType<Probe>();
  lib.registerAssetType<Swatch>("Swatch", [](ContentLibrary& l, const std::string& path,
                                             std::string& error) {
    std::shared_ptr<Swatch> s;
    const Document* doc = l.documentOfKind(path, "Swatch", &error);
    if (!doc) return s;
    // A missing color falls back to an empty array, whose size of 0 fails the check below and
    // gives the same error as a wrong length.
    const auto& c = doc->json.value("color", nlohmann::json::array());
    if (!c.is_array() || c.size() != 4) {
      error = "a swatch needs 'color': [r, g, b, a]";
      return s;
    }
    // Created only once the checks have passed, so each early return above hands back a null
    // pointer.
    s = std::make_shared<Swatch>();
    s->color = Color(c[0].get<float>(), c[1].get<float>(), c[2].get<float>(), c[3].get<float>());
    return s;
  });
}

}  // namespace eng::testing
