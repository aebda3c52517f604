// The bench ragdoll: a person-sized body of eleven parts, shared by the physics
// benchmarks so each builds the same body.
#pragma once

#include "engine/core/math.h"

namespace bench {

using eng::Vec3;

struct Part {
  int parent;    // index into the table, -1 for the root
  Vec3 offset;   // joint pivot from the parent's pivot
  float radius;  // capsule (or sphere when length is 0); box when radius is 0
  float length;
  Vec3 box;
  Vec3 centre;  // collider centre from the pivot
  float mass;
  float lowX, highX, y, z;  // angular limits, degrees
};

// A person-sized ragdoll: hips, two legs of two parts, spine, head, two arms of two.
const Part kParts[] = {
    {-1, {0, 0.95f, 0}, 0, 0, {0.32f, 0.2f, 0.2f}, {0, 0, 0}, 10, 0, 0, 0, 0},
    {0, {-0.1f, -0.05f, 0}, 0.08f, 0.44f, {}, {0, -0.21f, 0}, 7, -100, 25, 25, 40},
    {1, {0, -0.42f, 0}, 0.07f, 0.48f, {}, {0, -0.24f, 0}, 4, -3, 130, 5, 5},
    {0, {0.1f, -0.05f, 0}, 0.08f, 0.44f, {}, {0, -0.21f, 0}, 7, -100, 25, 25, 40},
    {3, {0, -0.42f, 0}, 0.07f, 0.48f, {}, {0, -0.24f, 0}, 4, -3, 130, 5, 5},
    {0, {0, 0.1f, 0}, 0, 0, {0.36f, 0.44f, 0.22f}, {0, 0.2f, 0}, 20, -30, 50, 25, 25},
    {5, {-0.25f, 0.39f, 0}, 0.055f, 0.3f, {}, {0, -0.13f, 0}, 2.5f, -70, 120, 45, 80},
    {6, {0, -0.28f, 0}, 0.05f, 0.34f, {}, {0, -0.15f, 0}, 1.5f, -130, 3, 10, 10},
    {5, {0, 0.47f, 0}, 0.15f, 0, {}, {0, 0.13f, 0}, 5, -40, 40, 45, 30},
    {5, {0.25f, 0.39f, 0}, 0.055f, 0.3f, {}, {0, -0.13f, 0}, 2.5f, -70, 120, 45, 80},
    {9, {0, -0.28f, 0}, 0.05f, 0.34f, {}, {0, -0.15f, 0}, 1.5f, -130, 3, 10, 10},
};

}  // namespace bench
