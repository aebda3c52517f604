// CPU particles: emitted from a shape, moved by their speed and gravity, drawn as
// camera-facing quads (or small meshes) with the system's material.
//
// A system simulates in its own update hook on scaled time (or real time with
// useUnscaledTime), so headless runs simulate exactly like windowed ones.
// Lifecycle: play() starts (or resumes) emission for `duration` seconds (forever
// when looping); stop() ends emission and lets live particles finish; clear()
// removes the live particles. isPlaying() is true from play() until stop(), or,
// for a system that is not looping, until its duration has passed and its last
// particle died. emit(n) spawns n particles at once, playing or not.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/reflect.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace eng {

/// A value drawn uniformly between min and max (inclusive).
struct FloatRange {
  float min = 1.0f;
  float max = 1.0f;
  FloatRange() = default;
  FloatRange(float v) : min(v), max(v) {}  // NOLINT: a constant is a range
  FloatRange(float lo, float hi) : min(lo), max(hi) {}
};

/// A colour drawn between two colours (per component, one random factor).
struct ColorRange {
  Color min{1.0f};
  Color max{1.0f};
  ColorRange() = default;
  ColorRange(Color c) : min(c), max(c) {}  // NOLINT
  ColorRange(Color a, Color b) : min(a), max(b) {}
};

enum class EmitShape {
  Point,   ///< from the origin in random directions
  Sphere,  ///< inside a sphere of `radius`, moving outwards
  Cone,    ///< from a disc of `radius` along +z, spreading by `angle`
  Box,     ///< inside a box of `boxSize`, moving along +z
  Mesh,    ///< from the vertices of `mesh`, moving along their normals
};

enum class SimulationSpace {
  Local,  ///< particles move with the object
  World,  ///< particles stay where they were emitted
};

struct Particle {
  Vec3 position{0.0f};  ///< in the simulation space
  Vec3 velocity{0.0f};
  Color color{1.0f};  ///< start colour
  float size = 1.0f;  ///< start size
  float age = 0.0f;
  float lifetime = 1.0f;
  float rotation = 0.0f;  ///< degrees about the view axis
};

struct ParticleBurst {
  float time = 0.0f;  ///< seconds into each cycle
  int count = 10;
};

class ParticleSystem : public Component {
  ENG_COMPONENT(ParticleSystem)
 public:
  // ---- Main ----
  /// Seconds of one cycle of emission.
  float duration = 5.0f;
  bool looping = true;
  bool playOnAwake = true;
  FloatRange startLifetime{5.0f};
  FloatRange startSpeed{5.0f};
  FloatRange startSize{1.0f};
  FloatRange startRotation{0.0f};
  ColorRange startColor{};
  /// Multiplies (0, -9.81, 0) world units per second squared.
  float gravityModifier = 0.0f;
  SimulationSpace simulationSpace = SimulationSpace::Local;
  bool useUnscaledTime = false;
  /// New particles beyond this many are not emitted.
  int maxParticles = 1000;
  /// Same seed, same particles. 0 picks a fresh seed per system.
  uint32_t randomSeed = 0;

  // ---- Emission ----
  bool emissionEnabled = true;
  /// Particles per second while playing.
  float rateOverTime = 10.0f;
  std::vector<ParticleBurst> bursts;

  // ---- Shape ----
  struct Shape {
    EmitShape type = EmitShape::Cone;
    float radius = 1.0f;
    /// Cone spread, degrees.
    float angle = 25.0f;
    Vec3 boxSize{1.0f};
    /// For EmitShape::Mesh; vertices are in the object's local space.
    std::shared_ptr<eng::Mesh> mesh;
  } shape;

  // ---- Over lifetime ----
  /// The particle colour is startColor times a blend from colorStart to colorEnd.
  Color colorStart{1.0f};
  Color colorEnd{1.0f};
  /// The size is startSize times a blend from sizeStart to sizeEnd.
  float sizeStart = 1.0f;
  float sizeEnd = 1.0f;
  /// Fraction of speed lost per second (0 = none).
  float drag = 0.0f;

  // ---- Rendering ----
  /// Null: a default additive particle material.
  std::shared_ptr<Material> material;
  /// Null: camera-facing quads; otherwise this mesh scaled by the particle size.
  std::shared_ptr<eng::Mesh> renderMesh;

  // ---- Control ----
  void play();
  /// Ends emission; with clearParticles the live ones vanish too.
  void stop(bool clearParticles = false);
  void clear() { particles_.clear(); }
  /// Spawns n particles now (limited by maxParticles).
  void emit(int n);
  /// Advances by dt seconds (what update() does each frame).
  void simulate(float dt);

  bool isPlaying() const { return playing_; }
  bool isEmitting() const { return emitting_; }
  /// Live particles or still playing.
  bool isAlive() const { return playing_ || !particles_.empty(); }
  int particleCount() const { return static_cast<int>(particles_.size()); }
  const std::vector<Particle>& particles() const { return particles_; }
  /// Seconds into the current cycle.
  float playbackTime() const { return cycleTime_; }

  /// Colour and size of a particle now (start values times the lifetime blend).
  Color currentColor(const Particle& p) const;
  float currentSize(const Particle& p) const;
  /// Position of a particle in world space.
  Vec3 worldPosition(const Particle& p) const;

  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void update() override;
  void reflect(FieldVisitor& v) override;

 private:
  float random01();
  float pick(const FloatRange& r) { return r.min + (r.max - r.min) * random01(); }
  Vec3 randomInUnitSphere();
  void spawnOne();

  std::vector<Particle> particles_;
  bool playing_ = false;
  bool emitting_ = false;
  float cycleTime_ = 0.0f;
  float emitAccumulator_ = 0.0f;
  uint32_t rng_ = 0;
};

}  // namespace eng
