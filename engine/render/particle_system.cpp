/*
 * Emits, ages and moves particles on the CPU. update() passes the frame time to simulate(), which
 * first moves and removes live particles, then spawns new ones from the rate and the bursts
 * through emit() and spawnOne(). Two flags carry the state: emitting_ says whether new particles
 * appear, while playing_ can outlast it until a one-shot's last particle dies. Each random choice
 * draws from one generator, rng_, so adding, removing or reordering draws changes what a given
 * seed produces.
 */
#include "engine/render/particle_system.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/core/world.h"

namespace eng {

namespace {
// Shared by the systems without a seed of their own; each takes the next value, and the atomic
// step keeps two of them from getting the same one.
std::atomic<uint32_t> gSeedCounter{0x9E3779B9u};
constexpr Vec3 kGravity{0.0f, -9.81f, 0.0f};
}  // namespace

float ParticleSystem::random01() {
  if (rng_ == 0) rng_ = randomSeed != 0 ? randomSeed : (gSeedCounter += 0x6D2B79F5u);
  // Zero must be avoided: xorshift maps 0 to 0 and would return 0 forever. The counter can reach
  // it by wrapping round.
  if (rng_ == 0) rng_ = 1;
  // xorshift32: cheap and repeatable for a given seed.
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  // The top 24 bits fit a float exactly, so the result lies in [0, 1) and does not round up to 1.
  return static_cast<float>(rng_ >> 8) / static_cast<float>(1u << 24);
}

// Draws points in the cube around the sphere and keeps the first one inside. About 52% of tries
// succeed, so 16 failures in a row are very rare; the centre is returned then, which bounds the
// loop.
Vec3 ParticleSystem::randomInUnitSphere() {
  for (int i = 0; i < 16; ++i) {
    const Vec3 p(random01() * 2 - 1, random01() * 2 - 1, random01() * 2 - 1);
    if (glm::dot(p, p) <= 1.0f) return p;
  }
  return Vec3(0.0f);
}

void ParticleSystem::spawnOne() {
  // At the limit the particle is dropped, not queued, and no random numbers are used up.
  if (static_cast<int>(particles_.size()) >= maxParticles) return;
  Vec3 pos(0.0f), dir(0.0f, 0.0f, 1.0f);
  switch (shape.type) {
    case EmitShape::Point: {
      dir = randomInUnitSphere();
      break;
    }
    case EmitShape::Sphere: {
      const Vec3 u = randomInUnitSphere();
      pos = u * shape.radius;
      dir = u;
      break;
    }
    case EmitShape::Cone: {
      // A point on the unit disc; the further out, the more the direction spreads.
      const float a = random01() * 6.2831853f, r = std::sqrt(random01());
      const Vec2 d(std::cos(a) * r, std::sin(a) * r);
      pos = Vec3(d * shape.radius, 0.0f);
      // At the rim (r = 1) an angle of 25 gives t = 0.466, so the direction (0.466, 0, 1) leans
      // exactly 25 degrees. The clamp stays short of 90, where the tangent blows up.
      const float t = std::tan(glm::radians(std::clamp(shape.angle, 0.0f, 89.0f)));
      dir = Vec3(d * t, 1.0f);
      break;
    }
    case EmitShape::Box: {
      pos = (Vec3(random01(), random01(), random01()) - 0.5f) * shape.boxSize;
      break;
    }
    case EmitShape::Mesh: {
      if (shape.mesh && !shape.mesh->positions.empty()) {
        const size_t n = shape.mesh->positions.size();
        // With 4 vertices, a draw of 0.8 gives 3.2 and so index 3. The min guards against rounding
        // in the float product for very large meshes.
        const size_t i = std::min(n - 1, static_cast<size_t>(random01() * static_cast<float>(n)));
        pos = shape.mesh->positions[i];
        dir = shape.mesh->normals.size() == n ? shape.mesh->normals[i] : Vec3(0, 1, 0);
      }
      break;
    }
  }
  const float len = glm::length(dir);
  // Shapes may leave a direction of any length, even zero from the sphere's centre; unit length
  // lets startSpeed alone set the speed.
  dir = len > 1e-6f ? dir / len : Vec3(0, 0, 1);
  Particle p;
  // The floor keeps the age / lifetime divisions in currentColor() and currentSize() finite.
  p.lifetime = std::max(pick(startLifetime), 1e-4f);
  const Vec3 vel = dir * pick(startSpeed);
  if (simulationSpace == SimulationSpace::World) {
    p.position = transform().transformPoint(pos);
    p.velocity = transform().transformDirection(vel);
  } else {
    p.position = pos;
    p.velocity = vel;
  }
  p.size = pick(startSize);
  p.rotation = pick(startRotation);
  const float c = random01();
  p.color = glm::mix(startColor.min, startColor.max, c);
  particles_.push_back(p);
}

void ParticleSystem::play() {
  // A system that is already playing keeps its place in the cycle; only one that had stopped
  // starts again from zero.
  if (!playing_) {
    cycleTime_ = 0.0f;
    emitAccumulator_ = 0.0f;
  }
  playing_ = true;
  emitting_ = true;
}

void ParticleSystem::stop(bool clearParticles) {
  playing_ = false;
  emitting_ = false;
  if (clearParticles) particles_.clear();
}

void ParticleSystem::emit(int n) {
  for (int i = 0; i < n; ++i) spawnOne();
}

void ParticleSystem::simulate(float dt) {
  if (dt < 0.0f) dt = 0.0f;
  // Age and move what is alive first, so particles born this step start at age 0.
  Vec3 g = kGravity * gravityModifier;
  // Local particles store velocity along the object's axes, so gravity is turned into them to keep
  // pulling down in the world.
  if (simulationSpace == SimulationSpace::Local) g = transform().inverseTransformDirection(g);
  // Drag 2 with a step of 0.1 keeps 0.8 of the velocity. The floor at 0 stops a long step from
  // reversing the motion.
  const float keep = drag > 0.0f ? std::max(0.0f, 1.0f - drag * dt) : 1.0f;
  for (Particle& p : particles_) {
    p.age += dt;
    p.velocity = (p.velocity + g * dt) * keep;
    p.position += p.velocity * dt;
  }
  particles_.erase(std::remove_if(particles_.begin(), particles_.end(),
                                  [](const Particle& p) { return p.age >= p.lifetime; }),
                   particles_.end());

  if (!emitting_) {
    // A finished one-shot stays "playing" until its last particle is gone.
    if (playing_ && !looping && particles_.empty()) playing_ = false;
    return;
  }
  const float before = cycleTime_;
  float after = before + dt;
  if (emissionEnabled) {
    emitAccumulator_ += rateOverTime * dt;
    // The fraction is carried over: at 10 per second and steps of 0.016, 0.16 builds up each step,
    // and the seventh reaches 1.12, spawning one and keeping 0.12.
    const int whole = static_cast<int>(emitAccumulator_);
    emitAccumulator_ -= static_cast<float>(whole);
    emit(whole);
    for (const ParticleBurst& b : bursts) {
      const bool due = (b.time >= before && b.time < after) || (before == 0.0f && b.time <= 0.0f);
      if (due) emit(b.count);
    }
  }
  if (after >= duration) {
    if (looping) {
      // The overshoot is kept so cycles do not drift: with duration 5, a step from 4.9 to 5.1
      // continues at 0.1.
      after = duration > 0.0f ? std::fmod(after, duration) : 0.0f;
      // Bursts at the very start of the next cycle fire on its first step.
      if (emissionEnabled)
        for (const ParticleBurst& b : bursts)
          if (b.time < after) emit(b.count);
    } else {
      emitting_ = false;
      after = duration;
      if (particles_.empty()) playing_ = false;
    }
  }
  cycleTime_ = after;
}

Color ParticleSystem::currentColor(const Particle& p) const {
  const float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
  return p.color * glm::mix(colorStart, colorEnd, t);
}

float ParticleSystem::currentSize(const Particle& p) const {
  const float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
  return p.size * (sizeStart + (sizeEnd - sizeStart) * t);
}

Vec3 ParticleSystem::worldPosition(const Particle& p) const {
  return simulationSpace == SimulationSpace::World ? p.position
                                                   : transform().transformPoint(p.position);
}

void ParticleSystem::awake() {
  // Restarts the sequence from the seed, even if numbers were drawn before this hook ran.
  if (randomSeed != 0) rng_ = randomSeed;
}

void ParticleSystem::onEnable() {
  if (playOnAwake) play();
}

void ParticleSystem::onDisable() {
  // Clearing playing_ here makes the play() in onEnable() begin a new cycle.
  stop(true);
}

void ParticleSystem::update() {
  simulate(useUnscaledTime ? time().unscaledDeltaTime : time().deltaTime);
}

void ParticleSystem::reflect(FieldVisitor& v) {
  field(v, "duration", duration);
  field(v, "looping", looping);
  field(v, "playOnAwake", playOnAwake);
  field(v, "startLifetimeMin", startLifetime.min);
  field(v, "startLifetimeMax", startLifetime.max);
  field(v, "startSpeedMin", startSpeed.min);
  field(v, "startSpeedMax", startSpeed.max);
  field(v, "startSizeMin", startSize.min);
  field(v, "startSizeMax", startSize.max);
  field(v, "startColorMin", startColor.min);
  field(v, "startColorMax", startColor.max);
  field(v, "gravityModifier", gravityModifier);
  field(v, "simulationSpace", simulationSpace);
  field(v, "useUnscaledTime", useUnscaledTime);
  field(v, "maxParticles", maxParticles);
  field(v, "emissionEnabled", emissionEnabled);
  field(v, "rateOverTime", rateOverTime);
  field(v, "shapeType", shape.type);
  field(v, "shapeRadius", shape.radius);
  field(v, "shapeAngle", shape.angle);
  field(v, "shapeBoxSize", shape.boxSize);
  field(v, "shapeMesh", shape.mesh);
  field(v, "colorStart", colorStart);
  field(v, "colorEnd", colorEnd);
  field(v, "sizeStart", sizeStart);
  field(v, "sizeEnd", sizeEnd);
  field(v, "drag", drag);
  field(v, "material", material);
  field(v, "renderMesh", renderMesh);
}

}  // namespace eng
