// The OpenGL 3.3 core renderer.
//
// It assumes a current GL context (the window driver makes one) for its whole
// life, construction and destruction included, and is told the drawable size
// each frame with setDrawableSize(). Meshes and textures are uploaded on first use
// and again when their version changes; GPU copies of things not drawn for a
// while are freed. A texture that can make its pixels again (Texture::remake) lets
// its CPU copy go once uploaded.
//
// The screen's 3D picture and the render targets share one depth buffer, and the
// screen's passes wait for the render targets' passes to be drawn: the software
// rasteriser would otherwise hold both passes' binned triangles at once.
//
// One GlRenderer at a time per process.
//
// The look: colours are taken as sRGB, lighting and fog are computed in linear
// light and encoded back. Edges are antialiased by the context's multisampling when
// it has samples, otherwise by an FXAA pass over the 3D picture (the interface is
// drawn after it, so text stays as crisp as its glyphs).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/renderer.h"

namespace eng {

class GlRenderer : public Renderer {
 public:
  /// Compiles the overlay, particle, antialiasing and plain lit mesh shaders; ok()
  /// tells whether that worked. Other mesh variants are built when first drawn (one
  /// that fails then is logged and its items are skipped).
  GlRenderer();
  ~GlRenderer() override;
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  bool ok() const { return ok_; }

  /// FXAA on the screen's 3D picture when the screen is not multisampled.
  bool postAntialias = true;

  /// Reads the screen's back buffer as it was last drawn (call before the swap):
  /// RGBA8 rows from the top. Empty before the first frame.
  std::vector<uint8_t> readPixels();
  /// Reads what a camera last drew into `target` (a render-target texture): RGBA8
  /// rows from the top. Empty when it was never drawn.
  std::vector<uint8_t> readTexture(const Texture& target);
  /// Writes readPixels() as a PNG. False when nothing was drawn or writing failed.
  bool screenshot(const std::string& path) override;

  /// The GL texture name behind a texture (uploading it if needed), for the window
  /// driver's tools. 0 when it cannot be made.
  uint32_t glTexture(const std::shared_ptr<Texture>& texture);

 protected:
  void draw(World& world, const std::vector<CameraPass>& passes) override;

 private:
  struct GpuMesh {
    uint32_t vao = 0, vbo = 0, ebo = 0;
    uint64_t version = 0;
    int64_t lastUsed = 0;
  };
  struct GpuTexture {
    std::weak_ptr<Texture> owner;
    uint32_t tex = 0;
    uint64_t version = 0;
    int64_t lastUsed = 0;
    // Render targets only. `depth` is the shared one unless ownDepth.
    uint32_t fbo = 0, depth = 0;
    int width = 0, height = 0;
    bool ownDepth = false;
  };

  /// The mesh program for a look (gl::MeshLook, gl_programs.h), built on first use.
  uint32_t meshProgram(int look, bool textured, bool fog);
  GpuMesh& meshFor(const Mesh& mesh);
  GpuTexture* textureFor(const std::shared_ptr<Texture>& t);
  GpuTexture* targetFor(const std::shared_ptr<Texture>& t);
  void drawPass(World& world, const CameraPass& pass);
  void drawMesh(const CameraPass& pass, const DrawItem& item, const Light* light);
  void drawLoose(const CameraPass& pass, const DrawItem& item, const Light* light);
  void drawMeshParticles(const CameraPass& pass, const ParticleSystem& ps, const Light* light);
  /// Overlay quads [begin, end).
  void drawOverlay(size_t begin, size_t end);
  /// Scales the screen as drawn so far into a capture's size and hands it over.
  void copyScreen(const FrameCapture& capture);
  void collectGarbage();

  // The screen's 3D picture before antialiasing, the screen's size.
  struct SceneTarget {
    uint32_t fbo = 0, tex = 0, depth = 0;  // depth: the shared one unless ownDepth
    int width = 0, height = 0;
    bool ownDepth = false;
  };
  /// The depth buffer the screen's 3D picture and the render targets draw with (see
  /// draw()), at least w x h: a bigger one replaces it in every framebuffer using it.
  uint32_t sharedDepth(int w, int h);
  /// Gives a target or the screen's picture a depth buffer of its own, for a camera that
  /// draws over what an earlier pass into it left, depth included.
  void keepOwnDepth(uint32_t fbo, uint32_t& depth, bool& own, int w, int h);
  bool bindSceneTarget();
  // Whole pixel rows at the top and bottom of the screen that the interface covers with
  // solid colour this frame (the ad banner): the screen's 3D passes skip them.
  struct HiddenRows {
    int top = 0, bottom = 0;
  };
  HiddenRows rowsHiddenByOverlay() const;
  void scissorHiddenRows(const PixelRect& viewport);
  void resolveSceneTarget();
  void freeSceneTarget();
  /// Deletes a render target's texture, framebuffer and (when its own) depth buffer.
  void freeTarget(GpuTexture& t);

  bool ok_ = false;
  int64_t frame_ = 0;
  bool drewFrame_ = false;
  /// By meshVariant() index; 0 until first drawn (or where it failed to build).
  std::array<uint32_t, 16> meshPrograms_{};
  std::array<bool, 16> meshProgramFailed_{};
  uint32_t looseProgram_ = 0, overlayProgram_ = 0, overlayFlatProgram_ = 0, fxaaProgram_ = 0;
  uint32_t fxaaVao_ = 0;
  SceneTarget scene_;
  uint32_t sharedDepth_ = 0;
  int sharedDepthWidth_ = 0, sharedDepthHeight_ = 0;
  bool intoScene_ = false;  // this frame's screen passes go to scene_
  HiddenRows hiddenRows_;
  uint32_t looseVao_ = 0, looseVbo_ = 0;
  uint32_t overlayVao_ = 0, overlayVbo_ = 0;
  uint32_t whiteTex_ = 0;
  // Where frame captures are scaled to (kept while the size stays the same).
  struct CaptureTarget {
    uint32_t fbo = 0, color = 0;
    int width = 0, height = 0;
  };
  CaptureTarget captureTarget_;
  std::unordered_map<uint64_t, GpuMesh> meshes_;
  std::unordered_map<const Texture*, GpuTexture> textures_;
  std::unordered_map<const Texture*, GpuTexture> targets_;
  std::shared_ptr<Material> defaultMaterial_;
};

}  // namespace eng
