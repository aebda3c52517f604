/*
 * Draws a frame's camera passes and its interface list with OpenGL, and keeps the GPU copies of
 * meshes and textures that this needs. draw() leads, and its order matters: depth buffers are
 * settled before the first pass, the 3D picture is resolved before the interface goes on top, and
 * a capture is copied between the interface's two halves. The item functions get their data from
 * meshFor() and textureFor(), which upload on a miss or a version change and stamp the entry with
 * frame_; collectGarbage() later frees entries by that stamp. GL state is shared by all of them,
 * so a change to culling, depth or scissor state in one function reaches the next.
 */
#include "engine/render/gl_renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>
#include <string>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/platform/log.h"
#include "engine/render/gl_fxaa.h"
#include "engine/render/gl_png.h"
#include "engine/render/gl_programs.h"
#include "engine/render/gl_state.h"
#include "engine/render/line_renderer.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"

// The renderer's files: this one (construction, uploads, the frame, the items and the
// interface, readback), gl_programs (shaders and their variants), gl_targets (where
// each pass draws), gl_fxaa (antialiasing) and gl_png (screenshots).

namespace eng {

using gl::linear;
using gl::loc;
using gl::setBlend;
using gl::setColor;
using gl::setFloat;
using gl::setMat4;
using gl::setVec3;
using gl::setViewport;

namespace {

// Turns an image over in place, since GL reads the bottom row first and callers want the top one
// first. Rows are swapped from the outside in through one spare row; with h = 5, rows 0 and 4 then
// 1 and 3 change places and row 2 stays. `px` must hold w * h * 4 bytes.
void flipRows(std::vector<uint8_t>& px, int w, int h) {
  const size_t row = static_cast<size_t>(w) * 4;
  std::vector<uint8_t> tmp(row);
  for (int y = 0; y < h / 2; ++y) {
    uint8_t* a = px.data() + static_cast<size_t>(y) * row;
    uint8_t* b = px.data() + static_cast<size_t>(h - 1 - y) * row;
    std::memcpy(tmp.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, tmp.data(), row);
  }
}

}  // namespace

// Builds what every frame needs: programs, the two streaming vertex layouts, the white texture and
// the default material. A failed shader does not throw; it leaves ok_ false, and the rest is still
// created so that the destructor has nothing special to handle.
GlRenderer::GlRenderer() {
  gl::clearUniformCache();
  // The other mesh variants are built on first use: each linked program holds on to
  // about a megabyte in the software driver, and a game draws only a few of them.
  ok_ = meshProgram(static_cast<int>(gl::MeshLook::Lit), false, true) != 0;
  looseProgram_ = gl::linkLoose();
  overlayProgram_ = gl::linkOverlay(false);
  overlayFlatProgram_ = gl::linkOverlay(true);
  fxaaProgram_ = gl::linkFxaa();
  // One zero program is enough to clear ok_, and draw() then returns before it issues a GL call.
  ok_ = ok_ && looseProgram_ && overlayProgram_ && overlayFlatProgram_ && fxaaProgram_;
  // Core GL draws nothing without a bound vertex array, even when a program takes no attributes;
  // none are set up on this one here.
  glGenVertexArrays(1, &fxaaVao_);

  // A vertex array remembers, for each attribute, the buffer that was bound when
  // glVertexAttribPointer was called. The buffer is therefore bound first, and drawLoose() can
  // later refill it without describing the layout again.
  glGenVertexArrays(1, &looseVao_);
  glGenBuffers(1, &looseVbo_);
  glBindVertexArray(looseVao_);
  glBindBuffer(GL_ARRAY_BUFFER, looseVbo_);
  const GLsizei ls = sizeof(ColoredVertex);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, ls, reinterpret_cast<void*>(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, ls,
                        reinterpret_cast<void*>(offsetof(ColoredVertex, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, ls,
                        reinterpret_cast<void*>(offsetof(ColoredVertex, color)));

  glGenVertexArrays(1, &overlayVao_);
  glGenBuffers(1, &overlayVbo_);
  glBindVertexArray(overlayVao_);
  glBindBuffer(GL_ARRAY_BUFFER, overlayVbo_);
  // Eight floats a vertex: position at byte 0, uv at 8, colour at 16, with a stride of 32.
  // drawOverlay() writes its vertices in this order and divides by 8 to count them, so the three
  // places change together.
  const GLsizei os = 8 * sizeof(float);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, os, reinterpret_cast<void*>(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, os, reinterpret_cast<void*>(2 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, os, reinterpret_cast<void*>(4 * sizeof(float)));
  glBindVertexArray(0);

  // A single white texel, bound where a material has no texture of its own, so that the sampler
  // reads ones and not whatever was bound before.
  const uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &whiteTex_);
  glBindTexture(GL_TEXTURE_2D, whiteTex_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

  // Stands in for a null item.material in drawMesh().
  defaultMaterial_ = std::make_shared<Material>("Default", "lit");
  if (!ok_) logWarning("GL renderer: shaders did not build; nothing will be drawn");
}

GlRenderer::~GlRenderer() {
  for (auto& [id, m] : meshes_) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ebo);
  }
  for (auto& [p, t] : textures_) glDeleteTextures(1, &t.tex);
  for (auto& [p, t] : targets_) freeTarget(t);
  glDeleteTextures(1, &whiteTex_);
  glDeleteVertexArrays(1, &looseVao_);
  glDeleteBuffers(1, &looseVbo_);
  glDeleteVertexArrays(1, &overlayVao_);
  glDeleteBuffers(1, &overlayVbo_);
  freeSceneTarget();
  // Deleted once, after the targets and the scene picture that may be attached to it; those delete
  // a depth buffer only when it is their own.
  glDeleteRenderbuffers(1, &sharedDepth_);
  glDeleteFramebuffers(1, &captureTarget_.fbo);
  glDeleteRenderbuffers(1, &captureTarget_.color);
  glDeleteVertexArrays(1, &fxaaVao_);
  // Variants that were never built are still 0, which glDeleteProgram ignores.
  for (uint32_t p : meshPrograms_) glDeleteProgram(p);
  glDeleteProgram(looseProgram_);
  glDeleteProgram(overlayProgram_);
  glDeleteProgram(overlayFlatProgram_);
  glDeleteProgram(fxaaProgram_);
  gl::clearUniformCache();
}

// Finds or refreshes the GPU copy of a mesh, keyed by its id. The reference stays good while other
// meshes are added, because unordered_map does not move its elements; only erasing the entry ends
// it, which collectGarbage() does at the end of a frame.
GlRenderer::GpuMesh& GlRenderer::meshFor(const Mesh& mesh) {
  GpuMesh& g = meshes_[mesh.id()];
  // Stamped before the early return, so that a mesh which is drawn but never changes does not age
  // out.
  g.lastUsed = frame_;
  if (g.vao != 0 && g.version == mesh.version) return g;
  if (g.vao == 0) {
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ebo);
  }
  // Works on a copy because the caller's mesh is const. The loop below indexes normals, uvs and
  // colours by position, so all of them must be as long as `positions` by then.
  Mesh m = mesh;
  m.completeAttributes();
  std::vector<float> data;
  data.reserve(m.positions.size() * 12);
  for (size_t i = 0; i < m.positions.size(); ++i) {
    const Vec3 p = m.positions[i], n = m.normals[i];
    const Vec2 uv = m.uvs[i];
    const Color c = m.colors[i];
    data.insert(data.end(), {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y, c.r, c.g, c.b, c.a});
  }
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(),
               GL_STATIC_DRAW);
  // The index buffer binding is part of the vertex array's state, so it is made while g.vao is
  // bound, and drawMesh() need only bind the vertex array.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indices.size() * 4),
               m.indices.data(), GL_STATIC_DRAW);
  const GLsizei stride = 12 * sizeof(float);
  // Position, normal, uv and colour. The running offset gives 0, 3, 6 and 8 floats, or bytes 0,
  // 12, 24 and 32 of a 48-byte vertex, matching the order of the insert above.
  const int sizes[4] = {3, 3, 2, 4};
  size_t offset = 0;
  for (GLuint a = 0; a < 4; ++a) {
    glEnableVertexAttribArray(a);
    glVertexAttribPointer(a, sizes[a], GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offset * sizeof(float)));
    offset += static_cast<size_t>(sizes[a]);
  }
  glBindVertexArray(0);
  // Taken from the caller's mesh and not from the completed copy, since that is what the next call
  // compares with.
  g.version = mesh.version;
  return g;
}

// Gives the GPU copy of a texture, uploading it when it is new or its version changed, or passes a
// render target on to targetFor(). Null means there is no texture or no pixels could be had, and
// callers then draw untextured. Entries are keyed by address, and the weak owner tells whether
// that address still belongs to the same texture.
GlRenderer::GpuTexture* GlRenderer::textureFor(const std::shared_ptr<Texture>& t) {
  if (!t) return nullptr;
  if (t->renderTarget) return targetFor(t);
  auto it = textures_.find(t.get());
  if (it != textures_.end() && it->second.owner.expired()) {
    // Same address, new texture: the old GPU copy is stale.
    glDeleteTextures(1, &it->second.tex);
    textures_.erase(it);
    it = textures_.end();
  }
  if (it != textures_.end() && it->second.tex != 0 && it->second.version == t->version) {
    it->second.lastUsed = frame_;
    return &it->second;
  }
  // Asked for only once the cache has missed, because releasePixels() below may have dropped the
  // CPU copy and making it again costs work. It comes before the insert, so a failure adds no
  // empty entry.
  if (!t->ensurePixels()) return nullptr;
  GpuTexture& g = textures_[t.get()];
  g.lastUsed = frame_;
  g.owner = t;
  if (g.tex == 0) glGenTextures(1, &g.tex);
  glBindTexture(GL_TEXTURE_2D, g.tex);
  // Rows are packed without padding, while GL assumes multiples of 4 bytes by default. A coverage
  // image 5 pixels wide has 5-byte rows; GL would step 8 bytes and shear the picture.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (t->coverageOnly) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, t->width, t->height, 0, GL_RED, GL_UNSIGNED_BYTE,
                 t->rgba.data());
    // One stored channel reads back as white with that value as alpha: a byte of 128 is sampled as
    // (1, 1, 1, 0.5). Shaders can treat it like an RGBA texture at a quarter of the memory.
    const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
  } else {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width, t->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 t->rgba.data());
    // The swizzle belongs to the texture object, which is reused when the version changes, so the
    // plain order has to be set again in case the earlier upload was coverage only.
    const GLint swizzle[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
  }
  // GL's default minifying filter expects mipmaps. Only level 0 is uploaded, so without this a
  // larger texture would be incomplete and could not be sampled.
  const GLint filter = t->linearFilter ? GL_LINEAR : GL_NEAREST;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  g.version = t->version;
  t->gpuHandle = g.tex;
  // The driver keeps its own copy; a picture that can be made again is not held twice.
  t->releasePixels();
  return &g;
}

// For an ordinary texture, asking counts as a use: it uploads a changed version and resets the age
// that collectGarbage() looks at. The name is valid only until that entry is freed.
uint32_t GlRenderer::glTexture(const std::shared_ptr<Texture>& texture) {
  GpuTexture* g = textureFor(texture);
  return g ? g->tex : 0;
}

void GlRenderer::draw(World& world, const std::vector<CameraPass>& passes) {
  ++frame_;
  if (!ok_) return;
  // GL_SAMPLES describes the framebuffer that is bound, so the screen's has to be bound before the
  // query.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  GLint samples = 0;
  glGetIntegerv(GL_SAMPLES, &samples);
  if (samples > 0) glEnable(GL_MULTISAMPLE);
  // glClear is limited by the scissor box and not by the viewport, so the test stays on while
  // cameras that cover part of a surface are drawn.
  glEnable(GL_SCISSOR_TEST);

  bool screenPass = false;
  for (const CameraPass& p : passes) screenPass |= !p.target;
  hiddenRows_ = rowsHiddenByOverlay();
  // bindSceneTarget() comes last in the chain, so the off-screen picture is set up only when it
  // will be used. If it returns false, the screen passes draw straight into the back buffer.
  intoScene_ = screenPass && samples == 0 && postAntialias && bindSceneTarget();
  // With no screen camera the screen still starts clean every frame.
  if (!screenPass) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    setViewport({0, 0, static_cast<float>(width()), static_cast<float>(height())}, height());
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  // The screen's 3D picture and the render targets share one depth buffer, every pass
  // clearing it first; a camera that clears nothing draws on the depth its surface was
  // left with, so its surface keeps a depth buffer of its own.
  for (const CameraPass& p : passes) {
    // Settled for all passes before the first one is drawn, since exchanging a depth buffer
    // halfway would lose the depth such a camera wants to build on. A screen pass that goes
    // straight to the back buffer needs nothing here, as that cannot use the shared depth buffer.
    if (p.camera->clearFlags != ClearFlags::Nothing) continue;
    if (p.target) {
      if (GpuTexture* t = targetFor(p.target))
        keepOwnDepth(t->fbo, t->depth, t->ownDepth, t->width, t->height);
    } else if (intoScene_) {
      keepOwnDepth(scene_.fbo, scene_.depth, scene_.ownDepth, scene_.width, scene_.height);
    }
  }
  for (const CameraPass& p : passes) {
    drawPass(world, p);
    // The software rasteriser bins a whole pass before drawing it, so a render target's
    // pass still being drawn while the screen's is binned holds both at once (the x-ray
    // view's skeleton beside the room: 6 MiB at the peak). Waiting for the smaller one
    // first costs a few per cent of the frames that have one.
    if (p.target && screenPass) glFinish();
  }
  if (intoScene_) resolveSceneTarget();
  intoScene_ = false;

  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // A capture shows the overlay up to its mark: the copy is taken between the two halves.
  FrameCapture capture = takeCapture();
  const size_t quads = overlay().quads.size();
  // With 50 quads and a mark at 40, quads 0 to 39 are drawn, the screen is copied, then 40 to 49
  // follow. Without a capture the split is 50 and the second call finds an empty range. The min()
  // covers a mark beyond the end of the list.
  const size_t split = capture.sink ? std::min(overlay().capturedQuads, quads) : quads;
  drawOverlay(0, split);
  if (capture.sink) copyScreen(capture);
  drawOverlay(split, quads);
  glDisable(GL_SCISSOR_TEST);
  glBindVertexArray(0);
  drewFrame_ = true;
  // Runs every 120 frames against an age limit of 600, so an unused mesh or texture goes between
  // 601 and 720 frames after its last use.
  if (frame_ % 120 == 0) collectGarbage();
}

// Draws one submesh of item.mesh, which must not be null, and for lit materials with an outline
// draws it a second time as a hull. `light` and item.material may be null.
void GlRenderer::drawMesh(const CameraPass& pass, const DrawItem& item, const Light* light) {
  const Material& mat = item.material ? *item.material : *defaultMaterial_;
  const ShaderInfo& sh = mat.shaderInfo();
  const std::string& id = mat.shader();
  // The names "unlit" and "xray" decide first; a shader with another name is sorted by its `lit`
  // flag, so one that is not lit is drawn with the Unlit look.
  const gl::MeshLook look = id == "unlit"  ? gl::MeshLook::Unlit
                            : id == "xray" ? gl::MeshLook::Xray
                            : sh.lit       ? gl::MeshLook::Lit
                                           : gl::MeshLook::Unlit;
  // Both lookups may upload, which changes GL bindings: meshFor() can end with no vertex array
  // bound. They are therefore done before the draw's own bindings are made.
  GpuMesh& gm = meshFor(*item.mesh);
  GpuTexture* tex = textureFor(mat.mainTexture);
  // A density of zero counts as no fog, which picks the variant without it.
  const bool fog = settings.fog && settings.fogDensity > 0.0f;
  const GLuint p = meshProgram(static_cast<int>(look), tex != nullptr, fog);
  if (p == 0) return;
  glUseProgram(p);
  setMat4(p, "uModel", item.model);
  setMat4(p, "uViewProj", pass.projection * pass.view);
  // Normals need the inverse transpose to stay at right angles to a surface under uneven scale.
  // Stretching x by 2 turns the tangent (1, -1, 0) into (2, -1, 0) and the normal (1, 1, 0) into
  // (0.5, 1, 0), whose dot product is still 0.
  const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(item.model)));
  glUniformMatrix3fv(loc(p, "uNormalMat"), 1, GL_FALSE, glm::value_ptr(nm));
  setFloat(p, "uOutlineWidth", 0.0f);
  const Color color = mat.getColor("_Color");
  setColor(p, "uColor", color);
  setColor(p, "uColor1", mat.getColor("_Color1"));
  setColor(p, "uColor2", mat.getColor("_Color2"));
  setColor(p, "uColor3", mat.getColor("_Color3"));
  setFloat(p, "uPalette", mat.getFloat("_Palette"));
  setVec3(p, "uColorLin", linear(Vec3(color)));
  setVec3(p, "uEmissionLin", linear(Vec3(mat.getColor("_EmissionColor"))));
  setVec3(p, "uRimLin", linear(Vec3(mat.getColor("_RimColor"))));
  // GLSL leaves pow() undefined for a zero base with an exponent of zero or less; the floor of
  // 0.01 rules that exponent out.
  setFloat(p, "uRimPower", std::max(mat.getFloat("_RimPower"), 0.01f));
  setVec3(p, "uEye", pass.eye);
  // With no light the colour below is black, so this direction only keeps uLightDir a proper unit
  // vector.
  const Vec3 ld = light ? glm::normalize(light->direction()) : glm::normalize(Vec3(0.3f, -1, 0.5f));
  const Color lc = light ? light->color * light->intensity : Color(0.0f);
  setVec3(p, "uLightDir", ld);
  // Intensity was multiplied in while the colour was still sRGB, so brightness does not grow in
  // proportion: a channel of 0.5 at intensity 2 arrives as linear 1.0, whereas 0.5 alone is about
  // 0.21.
  setVec3(p, "uLightLin", linear(Vec3(lc)));
  setVec3(p, "uSkyLin", linear(Vec3(settings.ambientSky)));
  setVec3(p, "uGroundLin", linear(Vec3(settings.ambientGround)));
  setVec3(p, "uFogLin", linear(Vec3(settings.fogColor)));
  setVec3(p, "uFog",
          Vec3(settings.fogStart, settings.fogEnd, settings.fog ? settings.fogDensity : 0.0f));
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, tex ? tex->tex : whiteTex_);
  glUniform1i(loc(p, "uTex"), 0);
  // CPU images store their top row first while mesh uvs start at the bottom.
  setFloat(p, "uFlipV", (tex && !mat.mainTexture->renderTarget) ? 1.0f : 0.0f);

  setBlend(sh.blend);
  // Set both ways for each mesh, because an earlier item may have left either value.
  glDepthMask(sh.depthWrite ? GL_TRUE : GL_FALSE);
  // Camera space is mirrored against GL's (x right while looking along +z), so a
  // front face winds clockwise on screen; a mirroring model matrix swaps it back.
  const bool mirrored = glm::determinant(glm::mat3(item.model)) < 0.0f;
  glFrontFace(mirrored ? GL_CCW : GL_CW);
  // Both sides of an additive surface add their light. Culling comes back on at the end of the
  // function, after the outline.
  if (sh.blend == BlendMode::Additive) glDisable(GL_CULL_FACE);
  glBindVertexArray(gm.vao);
  const auto count = static_cast<GLsizei>(item.submesh.indexCount);
  // With an index buffer bound this pointer is a byte offset into it: a first index of 36 gives
  // 144, at 4 bytes an index.
  const void* first =
      reinterpret_cast<const void*>(static_cast<size_t>(item.submesh.firstIndex) * 4);
  glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, first);

  const float outline = look == gl::MeshLook::Lit ? mat.getFloat("_Outline") : 0.0f;
  const GLuint flat =
      outline > 0.0f ? meshProgram(static_cast<int>(gl::MeshLook::Flat), false, false) : 0;
  if (flat != 0) {
    // Inverted hull: back faces pushed out along the normals, in a flat colour.
    glUseProgram(flat);
    setMat4(flat, "uModel", item.model);
    setMat4(flat, "uViewProj", pass.projection * pass.view);
    glUniformMatrix3fv(loc(flat, "uNormalMat"), 1, GL_FALSE, glm::value_ptr(nm));
    setColor(flat, "uColor", mat.getColor("_OutlineColor"));
    // The material's value is scaled down by 50 for the shader, so an _Outline of 1.5 gives a
    // width of 0.03.
    setFloat(flat, "uOutlineWidth", outline * 0.02f);
    // With front faces culled, only the far side of the swollen hull is left, which shows as a rim
    // around the mesh already in the depth buffer. The setting must go back to GL_BACK or the next
    // item is drawn inside out.
    glCullFace(GL_FRONT);
    glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, first);
    glCullFace(GL_BACK);
  }
  glEnable(GL_CULL_FACE);
}

// Draws ps.renderMesh, which must not be null, once per particle and submesh through drawMesh().
// One DrawItem and one material are changed and reused throughout, which works because drawMesh()
// has read them by the time it returns.
void GlRenderer::drawMeshParticles(const CameraPass& pass, const ParticleSystem& ps,
                                   const Light* light) {
  // Each particle is the mesh scaled by its size, tinted by its colour.
  auto tinted =
      ps.material ? ps.material->instantiate() : std::make_shared<Material>("particle mesh", "lit");
  // Read once before the loop, since setColor() below overwrites it. Read again each time, the
  // tints would pile up: with 0.5 here and two particles of 0.5, the second would get 0.125 and
  // not 0.25.
  const Color tint = tinted->color();
  DrawItem it;
  it.kind = DrawItem::Kind::Mesh;
  // The item only borrows raw pointers; `tinted` and the particle system outlive each draw in this
  // function.
  it.mesh = ps.renderMesh.get();
  it.material = tinted.get();
  for (size_t s = 0; s < ps.renderMesh->submeshCount(); ++s) {
    it.submesh = ps.renderMesh->submesh(s);
    for (const Particle& p : ps.particles()) {
      // Applied from right to left: scale about the mesh's origin, turn with the system, then move
      // to the particle. Every particle shares the system's rotation.
      it.model = glm::translate(Mat4(1.0f), ps.worldPosition(p)) *
                 glm::mat4_cast(ps.transform().rotation()) *
                 glm::scale(Mat4(1.0f), Vec3(ps.currentSize(p)));
      tinted->setColor(tint * ps.currentColor(p));
      drawMesh(pass, it, light);
    }
  }
}

// Builds triangles in world space for a line, a trail or a particle system and draws them in one
// call. The shapes are turned to face the camera, so they are built again for each pass. Any other
// component leaves `verts` empty and draws nothing.
void GlRenderer::drawLoose(const CameraPass& pass, const DrawItem& item, const Light* light) {
  std::vector<ColoredVertex> verts;
  const Material* mat = item.material;
  bool spot = false;
  bool defaultAdditive = false;
  if (auto* lr = dynamic_cast<LineRenderer*>(item.component)) {
    verts = buildRibbon(lr->worldPositions(), lr->startWidth, lr->endWidth, lr->startColor,
                        lr->endColor, pass.eye);
  } else if (auto* tr = dynamic_cast<TrailRenderer*>(item.component)) {
    // Oldest first in drawPoints(); the head (start colour and width) is the last point.
    auto pts = tr->drawPoints();
    std::reverse(pts.begin(), pts.end());
    verts = buildRibbon(pts, tr->startWidth, tr->endWidth, tr->startColor, tr->endColor, pass.eye);
  } else if (auto* ps = dynamic_cast<ParticleSystem*>(item.component)) {
    if (ps->renderMesh) {
      drawMeshParticles(pass, *ps, light);
      return;
    }
    // The transpose of a pure rotation is its inverse, so columns 0 and 1 are the camera's x and y
    // axes in world space, along which the quads are spread. This holds only while the view matrix
    // carries no scale.
    const glm::mat3 camRot = glm::transpose(glm::mat3(pass.view));
    verts = buildParticleQuads(*ps, camRot[0], camRot[1]);
    spot = !(mat && mat->mainTexture);
    defaultAdditive = mat == nullptr;
  }
  if (verts.empty()) return;
  const GLuint p = looseProgram_;
  glUseProgram(p);
  setMat4(p, "uViewProj", pass.projection * pass.view);
  setColor(p, "uColor", mat ? mat->getColor("_Color") : Color(1.0f));
  setFloat(p, "uSpot", spot ? 1.0f : 0.0f);
  BlendMode blend = mat ? mat->shaderInfo().blend : BlendMode::Alpha;
  // Only particles without a material reach this; a line or trail without one keeps Alpha.
  if (defaultAdditive) blend = BlendMode::Additive;
  if (blend == BlendMode::Opaque) blend = BlendMode::Alpha;  // ribbons fade at their ends
  setFloat(p, "uAdditive", blend == BlendMode::Additive ? 1.0f : 0.0f);
  setBlend(blend);
  glActiveTexture(GL_TEXTURE0);
  GpuTexture* tex = mat ? textureFor(mat->mainTexture) : nullptr;
  glBindTexture(GL_TEXTURE_2D, tex ? tex->tex : whiteTex_);
  glUniform1i(loc(p, "uTex"), 0);
  // Depth is not written, so overlapping ribbons and particles do not cut holes in each other.
  // This and culling are put back after the draw, as later items count on them.
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glBindVertexArray(looseVao_);
  glBindBuffer(GL_ARRAY_BUFFER, looseVbo_);
  // Asking for new storage each time lets the driver keep the old data for draws still under way,
  // so the CPU need not wait for them.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(ColoredVertex)),
               verts.data(), GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(verts.size()));
  glEnable(GL_CULL_FACE);
  glDepthMask(GL_TRUE);
}

// Draws the quads in list order, which alpha blending depends on, and joins only neighbours that
// share a texture and coverage flag. An empty range returns before any state is touched, so draw()
// can call it for both halves of every frame.
void GlRenderer::drawOverlay(size_t begin, size_t end) {
  const DrawList2D& list = overlay();
  if (begin >= end) return;
  setViewport({0, 0, static_cast<float>(width()), static_cast<float>(height())}, height());
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_FALSE);
  setBlend(BlendMode::Alpha);
  // The list is laid out for its own canvas size; stretch it over the drawable.
  const Vec2 canvas = (list.size.x > 0 && list.size.y > 0)
                          ? list.size
                          : Vec2(static_cast<float>(width()), static_cast<float>(height()));
  const GLuint flat = overlayFlatProgram_;
  // Uniform values stay with their program, so both get the canvas size once here and flush() can
  // switch between them without setting it again.
  glUseProgram(flat);
  glUniform2f(loc(flat, "uScreen"), canvas.x, canvas.y);
  const GLuint p = overlayProgram_;
  glUseProgram(p);
  GLuint inUse = p;
  glUniform2f(loc(p, "uScreen"), canvas.x, canvas.y);
  glUniform1i(loc(p, "uTex"), 0);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(overlayVao_);
  glBindBuffer(GL_ARRAY_BUFFER, overlayVbo_);

  std::vector<float> batch;
  const Texture* batchTex = nullptr;
  bool batchCoverage = false;
  // Sends the collected vertices with the texture they were collected for. A texture that cannot
  // be had falls back to the flat program, just like a quad without one.
  auto flush = [&](const std::shared_ptr<Texture>& tex) {
    if (batch.empty()) return;
    GpuTexture* g = textureFor(tex);
    const GLuint want = g ? p : flat;
    if (want != inUse) glUseProgram(inUse = want);
    if (want == p) {
      glBindTexture(GL_TEXTURE_2D, g ? g->tex : whiteTex_);
      setFloat(p, "uCoverage", batchCoverage ? 1.0f : 0.0f);
      // The reverse of drawMesh(): interface uvs match images stored from the top, so it is the
      // render targets, whose first row is the bottom one, that are turned over.
      setFloat(p, "uFlipV", (g && tex->renderTarget) ? 1.0f : 0.0f);
    }
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch.size() * sizeof(float)),
                 batch.data(), GL_STREAM_DRAW);
    // A quad is 6 vertices or 48 floats, so 10 quads give 480 floats and 60 vertices.
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(batch.size() / 8));
    batch.clear();
  };
  std::shared_ptr<Texture> current;
  for (size_t i = begin; i < end; ++i) {
    const Quad2D& q = list.quads[i];
    // Must come before `current` is replaced, as the waiting vertices belong to the previous
    // texture. Quads with textures A, A, B, A make three draws; sorting them into two would change
    // what lies on top.
    if (!batch.empty() && (q.texture.get() != batchTex || q.alphaIsCoverage != batchCoverage))
      flush(current);
    current = q.texture;
    batchTex = q.texture.get();
    batchCoverage = q.alphaIsCoverage;
    // Two triangles sharing the diagonal from corner 0 to corner 2, so the corners have to run
    // around the quad in order.
    for (int k : {0, 1, 2, 0, 2, 3})
      batch.insert(batch.end(), {q.p[k].x, q.p[k].y, q.uv[k].x, q.uv[k].y, q.color.r, q.color.g,
                                 q.color.b, q.color.a});
  }
  // The loop flushes only on a change, so the last batch is still waiting here.
  flush(current);
  glDepthMask(GL_TRUE);
  glEnable(GL_DEPTH_TEST);
}

// Frees GPU copies whose owner is gone or which have not been used lately. draw() calls it as its
// last step, when no pointer or reference from meshFor() or textureFor() is still in use.
void GlRenderer::collectGarbage() {
  // Not drawn for ten seconds or so at 60 frames per second: free the GPU copy.
  const int64_t old = frame_ - 600;
  for (auto it = meshes_.begin(); it != meshes_.end();) {
    if (it->second.lastUsed < old) {
      glDeleteVertexArrays(1, &it->second.vao);
      glDeleteBuffers(1, &it->second.vbo);
      glDeleteBuffers(1, &it->second.ebo);
      it = meshes_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = textures_.begin(); it != textures_.end();) {
    if (it->second.owner.expired() || it->second.lastUsed < old) {
      glDeleteTextures(1, &it->second.tex);
      // A texture that is still alive must not keep the name of a deleted GL object; its next use
      // uploads it again.
      if (auto t = it->second.owner.lock()) t->gpuHandle = 0;
      it = textures_.erase(it);
    } else {
      ++it;
    }
  }
  // Age does not count for render targets: their picture exists only on the GPU and could not be
  // uploaded again, so they live as long as their owner.
  for (auto it = targets_.begin(); it != targets_.end();) {
    if (it->second.owner.expired()) {
      freeTarget(it->second);
      it = targets_.erase(it);
    } else {
      ++it;
    }
  }
}

std::vector<uint8_t> GlRenderer::readPixels() {
  std::vector<uint8_t> px;
  if (!drewFrame_) return px;
  const int w = width(), h = height();
  px.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  // A multisampled back buffer is resolved into a plain one first, which reads the
  // same whether the context has samples or not.
  GLuint fbo = 0, rb = 0;
  glGenFramebuffers(1, &fbo);
  glGenRenderbuffers(1, &rb);
  glBindRenderbuffer(GL_RENDERBUFFER, rb);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
  glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  // Blits are clipped by the scissor box, which could cut the copy short. draw() turns the test on
  // again for itself.
  glDisable(GL_SCISSOR_TEST);
  glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteRenderbuffers(1, &rb);
  glDeleteFramebuffers(1, &fbo);
  flipRows(px, w, h);
  return px;
}

// Runs in the middle of draw(), so it has to end with the screen's framebuffer bound and the
// scissor test on for the second half of the interface. The sink gets opaque RGBA8 rows from the
// top, at the capture's size.
void GlRenderer::copyScreen(const FrameCapture& capture) {
  const int w = width(), h = height();
  const int cw = capture.width, ch = capture.height;
  // The stored size starts at 0 x 0, so the first capture allocates and later ones of the same
  // size reuse the storage.
  if (captureTarget_.width != cw || captureTarget_.height != ch) {
    if (captureTarget_.fbo == 0) glGenFramebuffers(1, &captureTarget_.fbo);
    if (captureTarget_.color == 0) glGenRenderbuffers(1, &captureTarget_.color);
    glBindRenderbuffer(GL_RENDERBUFFER, captureTarget_.color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, cw, ch);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, captureTarget_.fbo);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                              captureTarget_.color);
    captureTarget_.width = cw;
    captureTarget_.height = ch;
  }
  glDisable(GL_SCISSOR_TEST);
  GLint samples = 0;
  glGetIntegerv(GL_SAMPLES, &samples);
  // A multisampled screen cannot be scaled as it is resolved: resolve it whole first.
  GLuint resolved = 0, resolvedColor = 0;
  if (samples > 0) {
    glGenFramebuffers(1, &resolved);
    glGenRenderbuffers(1, &resolvedColor);
    glBindRenderbuffer(GL_RENDERBUFFER, resolvedColor);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolved);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                              resolvedColor);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  // `resolved` is still 0 on a screen without samples, and 0 names the back buffer, so one line
  // serves both sources. GL_BACK is valid only for that default framebuffer, hence the condition
  // on the next line.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, resolved);
  if (resolved == 0) glReadBuffer(GL_BACK);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, captureTarget_.fbo);
  glBlitFramebuffer(0, 0, w, h, 0, 0, cw, ch, GL_COLOR_BUFFER_BIT, GL_LINEAR);
  std::vector<uint8_t> px(static_cast<size_t>(cw) * static_cast<size_t>(ch) * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, captureTarget_.fbo);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, cw, ch, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (resolved != 0) {
    glDeleteRenderbuffers(1, &resolvedColor);
    glDeleteFramebuffers(1, &resolved);
  }
  glEnable(GL_SCISSOR_TEST);
  flipRows(px, cw, ch);
  // Blending can leave any alpha in the screen's pixels; bytes 3, 7, 11 and so on are set to
  // opaque.
  for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;
  capture.sink(std::move(px));
}

// Looks the target up by address without creating or drawing anything. An expired owner counts as
// not found, because the address may by now belong to a different texture than the one the picture
// was drawn for.
std::vector<uint8_t> GlRenderer::readTexture(const Texture& target) {
  std::vector<uint8_t> px;
  auto it = targets_.find(&target);
  if (it == targets_.end() || it->second.owner.expired()) return px;
  const GpuTexture& g = it->second;
  px.resize(static_cast<size_t>(g.width) * static_cast<size_t>(g.height) * 4);
  glBindFramebuffer(GL_FRAMEBUFFER, g.fbo);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, g.width, g.height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  flipRows(px, g.width, g.height);
  return px;
}

// Takes its pixels from readPixels(), so it must run before the swap, and with the drawable size
// unchanged since the frame was drawn.
bool GlRenderer::screenshot(const std::string& path) {
  std::vector<uint8_t> px = readPixels();
  if (px.empty()) return false;
  // The picture is opaque; a stray alpha from blending must not punch holes in the file.
  for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;
  return gl::writePng(path, width(), height(), px);
}

}  // namespace eng
