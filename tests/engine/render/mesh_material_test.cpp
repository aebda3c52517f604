/*
 * Checks the mesh builders, the mesh registry, and how materials store, copy and share their
 * properties, all on the CPU with no renderer. Geometry is verified from the raw positions,
 * normals and indices, mostly through one helper that expects a convex shape around the origin.
 * The material tests follow values from shader defaults through explicit settings and copies, and
 * end with the private instance a mesh renderer makes of a shared material.
 */
#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"

namespace eng {
namespace {

// Every triangle of a convex shape centred on the origin faces away from the
// centre, and its three vertices carry its own face normal (flat shading).
void expectFlatAndOutward(const Mesh& m, const char* what) {
  // A failed ASSERT leaves this helper but not the calling test, which goes on to its next check.
  ASSERT_EQ(m.positions.size(), m.normals.size()) << what;
  ASSERT_GT(m.triangleCount(), 0u) << what;
  for (size_t t = 0; t < m.indices.size(); t += 3) {
    const Vec3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]],
               c = m.positions[m.indices[t + 2]];
    // The normal comes from the winding order, so a triangle with two vertices swapped points
    // inwards and fails below. One with no area normalises to NaN, which fails the comparisons
    // too.
    const Vec3 n = glm::normalize(glm::cross(b - a, c - a));
    // With the origin inside a convex shape, the vector to a triangle's centroid leans the same
    // way as its outward normal. Off-centre or hollow shapes break that assumption and cannot use
    // this helper.
    EXPECT_GT(glm::dot(n, (a + b + c) / 3.0f), 0.0f) << what << " triangle " << t / 3;
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(glm::dot(m.normals[m.indices[t + k]], n), 1.0f, 1e-4f) << what;
  }
}

TEST(MeshBuilders, ConvexShapesAreFlatOutwardAndSized) {
  struct Case {
    const char* name;
    Mesh mesh;
    Vec3 size;
  };
  // Sizes are full extents: radius 0.5 gives a sphere 1 across, and the capsule's height of 2
  // includes both round ends.
  const Case cases[] = {
      {"box", makeBox({2, 1, 4}), {2, 1, 4}},
      {"sphere", makeSphere(0.5f, 12, 8), {1, 1, 1}},
      {"capsule", makeCapsule(0.25f, 2.0f, 12, 3), {0.5f, 2, 0.5f}},
      {"cylinder", makeCylinder(0.5f, 3.0f, 8), {1, 3, 1}},
  };
  for (const Case& c : cases) {
    expectFlatAndOutward(c.mesh, c.name);
    const Vec3 s = c.mesh.bounds().size();
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(s[i], c.size[i], 0.02f) << c.name << " axis " << i;
  }
}

TEST(MeshBuilders, PlaneFacesUpAndQuadFacesTheCamera) {
  const Mesh plane = makePlane({4, 6}, 3);
  // Three divisions per side give 3 x 3 cells of two triangles each, hence 18.
  EXPECT_EQ(plane.triangleCount(), 18u);
  for (const Vec3& n : plane.normals) EXPECT_NEAR(n.y, 1.0f, 1e-5f);
  EXPECT_NEAR(plane.bounds().size().z, 6.0f, 1e-5f);
  const Mesh quad = makeQuad({2, 1});
  EXPECT_EQ(quad.triangleCount(), 2u);
  // Facing -z means facing a camera that stands at negative z and looks along +z.
  for (const Vec3& n : quad.normals) EXPECT_NEAR(n.z, -1.0f, 1e-5f);
}

TEST(MeshBuilders, AppendMovesNormalsAndKeepsMirroredPartsOutward) {
  Mesh body = makeBox();
  const size_t before = body.indices.size();
  // A mirrored, shifted copy: still a convex box around its own centre.
  appendMesh(body, makeBox(), trs({5, 0, 0}, quatIdentity(), {-1, 1, 1}), true);
  // The final argument asks for a separate submesh, whose range must begin where the old indices
  // ended. Scaling x by -1 reverses the winding, so the copy would face inwards unless the append
  // turns its triangles round.
  ASSERT_EQ(body.submeshCount(), 2u);
  EXPECT_EQ(body.submesh(0).indexCount, before);
  EXPECT_EQ(body.submesh(1).firstIndex, before);
  Mesh second;
  // Rebuilds the appended part as a mesh of its own, one vertex per index. Taking 5 off x brings
  // it back around the origin, as the helper requires. The appended indices count from the start
  // of the merged vertex array, so they are used as they are.
  for (uint32_t i = 0; i < body.submesh(1).indexCount; ++i) {
    const uint32_t src = body.indices[before + i];
    second.indices.push_back(static_cast<uint32_t>(second.positions.size()));
    second.positions.push_back(body.positions[src] - Vec3(5, 0, 0));
    second.normals.push_back(body.normals[src]);
  }
  expectFlatAndOutward(second, "mirrored box");

  const Mesh turned = transformed(makeQuad(), trs({0, 0, 0}, angleAxis(90, {0, 1, 0})));
  // The quad faced -z; a quarter turn about y makes it face -x.
  EXPECT_NEAR(turned.normals[0].x, -1.0f, 1e-5f);
}

TEST(MeshBuilders, MakeFlatSplitsSharedVertices) {
  Mesh tetra;
  tetra.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  // Four faces share four corners here, but flat shading needs a normal per face, so 4 x 3 = 12
  // vertices must result. The last triangle (1, 2, 3) is the slanted one and becomes vertices 9 to
  // 11.
  tetra.indices = {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3};
  tetra.makeFlat();
  EXPECT_EQ(tetra.vertexCount(), 12u);
  // The input had no colours; makeFlat must still leave one per vertex.
  EXPECT_EQ(tetra.colors.size(), 12u);
  // The slanted face's normal is (1,1,1)/sqrt(3) on all three of its corners.
  const Vec3 n = tetra.normals[9];
  EXPECT_NEAR(n.x, 0.57735f, 1e-4f);
  EXPECT_EQ(tetra.normals[10], n);
}

TEST(MeshRegistry, BuiltInsAndNamedMeshes) {
  MeshRegistry reg;
  for (const char* n : {"Cube", "Sphere", "Capsule", "Cylinder", "Plane", "Quad"})
    EXPECT_NE(reg.find(n), nullptr) << n;
  EXPECT_EQ(reg.find("Nope"), nullptr);
  auto m = std::make_shared<Mesh>(makeBox());
  // With its own name emptied, the mesh has to take the key it is registered under, as checked
  // below.
  m->name.clear();
  reg.add("Room/Crate", m);
  EXPECT_EQ(reg.find("Room/Crate"), m);
  EXPECT_EQ(m->name, "Room/Crate");
  reg.remove("Room/Crate");
  EXPECT_FALSE(reg.contains("Room/Crate"));
  // Two meshes with identical, empty contents still need different ids.
  EXPECT_NE(Mesh().id(), Mesh().id());
}

TEST(Material, PropertiesDefaultsAndUnknownNames) {
  Material m("Wall", "lit");
  EXPECT_TRUE(m.hasProperty("_Color"));  // declared by the shader
  EXPECT_TRUE(m.hasProperty("_Outline"));
  EXPECT_FALSE(m.hasProperty("_Nonsense"));
  EXPECT_EQ(m.getColor("_Color"), Color(1));
  // An unknown name yields zero in all four channels, alpha included, unlike the white default of
  // a declared colour.
  EXPECT_EQ(m.getColor("_Nonsense"), Color(0));
  m.setColor("_Color2", {0.1f, 0.2f, 0.3f, 1});
  // No shader needs to declare a property before it is set; setting it is enough for hasProperty
  // to find it.
  m.setFloat("_Glow", 2.5f);
  EXPECT_TRUE(m.hasProperty("_Glow"));
  EXPECT_FLOAT_EQ(m.getFloat("_Glow"), 2.5f);
  EXPECT_EQ(m.getColor("_Color2"), Color(0.1f, 0.2f, 0.3f, 1));
  // The queue follows the shader while none is set on the material: 2000 for lit, 3000 for the
  // transparent xray. An explicit renderQueue, 3100 below, then overrides it.
  EXPECT_EQ(m.effectiveRenderQueue(), 2000);
  m.setShader("xray");
  EXPECT_TRUE(m.transparent());
  EXPECT_EQ(m.effectiveRenderQueue(), 3000);
  EXPECT_EQ(m.getColor("_Color2"), Color(0.1f, 0.2f, 0.3f, 1));  // kept across shaders
  m.renderQueue = 3100;
  EXPECT_EQ(m.effectiveRenderQueue(), 3100);
}

TEST(Material, CopyPropertiesTakesTheLookButKeepsNameAndShader) {
  auto shared = std::make_shared<Material>("Wall", "lit");
  shared->setColor("_Color", {1, 0, 0, 1});
  // The source lacks this property, so its survival shows that the copy merges into the target and
  // does not wipe it first.
  shared->setFloat("_Keep", 7.0f);
  Material source("1/LowPolyInterior_MAIN Wall", "unlit");
  source.setColor("_Color", {0, 0, 1, 1});
  source.setColor("_Tint", {0, 1, 0, 1});
  source.setFloat("_Outline", 3.0f);
  source.mainTexture = std::make_shared<Texture>();
  source.renderQueue = 2500;

  // The version must grow with the copy, so that anyone who remembers the old number can tell that
  // the material changed.
  const uint64_t v = shared->version();
  shared->copyPropertiesFromMaterial(source);
  EXPECT_GT(shared->version(), v);
  EXPECT_EQ(shared->name, "Wall");
  EXPECT_EQ(shared->shader(), "lit");
  EXPECT_EQ(shared->color(), Color(0, 0, 1, 1));
  EXPECT_EQ(shared->getColor("_Tint"), Color(0, 1, 0, 1));
  EXPECT_FLOAT_EQ(shared->getFloat("_Outline"), 3.0f);
  EXPECT_FLOAT_EQ(shared->getFloat("_Keep"), 7.0f);
  EXPECT_EQ(shared->mainTexture, source.mainTexture);
  EXPECT_EQ(shared->renderQueue, 2500);
  // Copying leaves the shader alone, so taking over the complete look needs this second call.
  shared->setShader(source.shader());
  EXPECT_EQ(shared->shader(), "unlit");

  // A source that never set its colour still hands over its shader's default.
  Material glow("glow", "xray");
  // The target's colour is blue from the first copy. It must give way to the xray default even
  // though glow never set a colour, or the old look would show through.
  shared->copyPropertiesFromMaterial(glow);
  EXPECT_EQ(shared->getColor("_Color"), glow.getColor("_Color"));
  EXPECT_TRUE(shared->hasProperty("_RimPower"));
}

TEST(MeshRenderer, MaterialMakesAnInstanceOnceAndLeavesTheSharedOneAlone) {
  World world;
  auto shared = std::make_shared<Material>("skeleton", "lit");
  auto* a = world.createObject("a")->addComponent<MeshRenderer>();
  auto* b = world.createObject("b")->addComponent<MeshRenderer>();
  a->setSharedMaterial(shared);
  b->setSharedMaterial(shared);
  auto inst = a->material();
  // The first call to material() clones the shared one, so recolouring the clone must not reach b,
  // which still uses the original.
  ASSERT_NE(inst, shared);
  EXPECT_EQ(inst->name, "skeleton (Instance)");
  EXPECT_EQ(a->material(), inst);  // the same copy on later calls
  inst->setColor({1, 0, 0, 1});
  EXPECT_EQ(shared->color(), Color(1));
  EXPECT_EQ(b->sharedMaterial(), shared);
  shared->setColor({0, 1, 0, 1});
  // Sharing works through the pointer: b sees the change without being assigned anything again.
  EXPECT_EQ(b->sharedMaterial()->color(), Color(0, 1, 0, 1));
  // Assigning a shared material again drops the instance.
  a->setSharedMaterial(shared);
  EXPECT_EQ(a->sharedMaterial(), shared);
  // Asking once more after the reset makes a fresh copy, so the shared material stays protected
  // from edits made through a.
  EXPECT_NE(a->material(), shared);
  // Extra submeshes reuse the last material.
  a->sharedMaterials = {shared, inst};
  // Index 5 lies past the two entries, so the last one answers; a mesh may have more submeshes
  // than materials.
  EXPECT_EQ(a->materialFor(5), inst);
}

}  // namespace
}  // namespace eng
