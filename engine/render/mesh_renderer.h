// Drawing a mesh with materials, one per submesh.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/reflect.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace eng {

/// Draws `mesh` at its object's transform when enabled and the object is active;
/// each camera draws it only when it sees the object's layer.
class MeshRenderer : public Component {
  ENG_COMPONENT(MeshRenderer)
 public:
  std::shared_ptr<Mesh> mesh;
  /// Material i draws submesh i; the last one repeats for extra submeshes. Shared:
  /// changing one changes every renderer holding it.
  std::vector<std::shared_ptr<Material>> sharedMaterials;

  /// Slot 0, or null.
  std::shared_ptr<Material> sharedMaterial() const {
    return sharedMaterials.empty() ? nullptr : sharedMaterials[0];
  }
  void setSharedMaterial(std::shared_ptr<Material> m);
  /// This renderer's own copy of slot 0: on the first call the shared material is
  /// replaced by an instance ("<name> (Instance)"), later calls return that copy.
  /// Null when there is no material.
  std::shared_ptr<Material> material();
  /// Puts `m` into slot 0 as it is (no copy).
  void setMaterial(std::shared_ptr<Material> m) { setSharedMaterial(std::move(m)); }
  /// The material that draws submesh i, or null.
  const std::shared_ptr<Material>& materialFor(size_t submesh) const;

  /// The mesh's bounds in world space (empty without a mesh); kept until the mesh,
  /// its version or the transform (or an ancestor's) changes.
  Bounds worldBounds() const;

  void reflect(FieldVisitor& v) override;

 private:
  std::vector<bool> instanced_;
  struct WorldBoundsCache {
    uint64_t meshId = 0;
    uint64_t meshVersion = 0;
    size_t meshVertices = 0;
    uint64_t transformVersion = 0;
    Bounds bounds;
  };
  mutable WorldBoundsCache boundsCache_;
};

/// A mesh renderer for pieces of an animated character's skin. It draws exactly
/// like MeshRenderer (the pieces are rigid); the type lets code find skin pieces.
class SkinnedMeshRenderer : public MeshRenderer {
  ENG_COMPONENT(SkinnedMeshRenderer)
};

}  // namespace eng
