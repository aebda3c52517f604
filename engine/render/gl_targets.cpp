// Where each pass draws: render targets, the screen's 3D picture before antialiasing,
// the depth buffer they share, and the rows the interface hides.
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include "engine/platform/log.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/gl_state.h"

namespace eng {

using gl::setViewport;

// Finds or builds the framebuffer behind a texture, keyed by the texture's address. An address can
// be reused after its texture dies, so an expired owner counts as a mismatch just as a changed
// size does, and either one frees the entry and builds it anew. A null texture or a size of zero
// or less gives nullptr, on which drawPass skips the pass.
GlRenderer::GpuTexture* GlRenderer::targetFor(const std::shared_ptr<Texture>& t) {
  if (!t || t->width <= 0 || t->height <= 0) return nullptr;
  auto it = targets_.find(t.get());
  if (it != targets_.end() && (it->second.owner.expired() || it->second.width != t->width ||
                               it->second.height != t->height)) {
    freeTarget(it->second);
    targets_.erase(it);
  }
  GpuTexture& g = targets_[t.get()];
  // Stamped before the early return, so a target that is merely reused counts as used this frame
  // too.
  g.lastUsed = frame_;
  if (g.fbo != 0) return &g;
  g.owner = t;
  g.width = t->width;
  g.height = t->height;
  glGenTextures(1, &g.tex);
  glBindTexture(GL_TEXTURE_2D, g.tex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, g.width, g.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // g.fbo is still 0 here, so if the shared buffer has to grow, its re-attach loop passes over
  // this entry; the attachment is made below.
  g.depth = sharedDepth(g.width, g.height);
  glGenFramebuffers(1, &g.fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, g.fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, g.tex, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, g.depth);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    logWarning("GL renderer: render target {}x{} is incomplete", g.width, g.height);
  // Start from transparent black so a target never shows garbage.
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Leaves the default framebuffer bound, not the one bound before the call, so a caller binds its
  // own target afterwards.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  t->gpuHandle = g.tex;
  return &g;
}

// Builds the scene texture on first use and again when the window size changes, then binds it. On
// false the caller has no scene target: with an empty window the binding is left alone, after a
// failed build it is the default framebuffer.
bool GlRenderer::bindSceneTarget() {
  const int w = width(), h = height();
  if (w <= 0 || h <= 0) return false;
  if (scene_.fbo == 0 || scene_.width != w || scene_.height != h) {
    freeSceneTarget();
    glGenTextures(1, &scene_.tex);
    glBindTexture(GL_TEXTURE_2D, scene_.tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    scene_.depth = sharedDepth(w, h);
    glGenFramebuffers(1, &scene_.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, scene_.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, scene_.tex, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              scene_.depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      // Drawn straight to the screen from now on, without antialiasing.
      logWarning("GL renderer: no {}x{} scene texture; antialiasing is off", w, h);
      freeSceneTarget();
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      postAntialias = false;
      return false;
    }
    // The size is recorded only once the framebuffer proved complete.
    scene_.width = w;
    scene_.height = h;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, scene_.fbo);
  return true;
}

// Counts the pixel rows at the top and bottom that opaque interface bars cover. With a canvas 720
// high in a window of 1080 the scale is 1.5: a bar from y 0 to 101 ends at 151.5 and hides 151
// rows, one from 621 to 720 starts at 931.5 and hides 1080 - 932 = 148. Bars are not added up, so
// one that starts below another without touching the canvas edge counts for nothing.
GlRenderer::HiddenRows GlRenderer::rowsHiddenByOverlay() const {
  HiddenRows rows;
  const DrawList2D& list = overlay();
  const Vec2 canvas = (list.size.x > 0 && list.size.y > 0)
                          ? list.size
                          : Vec2(static_cast<float>(width()), static_cast<float>(height()));
  const float toPixels = static_cast<float>(height()) / canvas.y;
  for (const Quad2D& q : list.quads) {
    // Only a flat colour drawn fully opaque leaves nothing of what is under it; a
    // texture may have holes. It must also be an upright rectangle across the screen.
    if (q.texture || q.color.a < 1.0f) continue;
    // Corners are expected clockwise from the top left. The comparisons are exact, so a slightly
    // turned quad is rejected, which costs only some drawing that could have been spared.
    const bool upright = q.p[0].y == q.p[1].y && q.p[2].y == q.p[3].y && q.p[0].x == q.p[3].x &&
                         q.p[1].x == q.p[2].x && q.p[0].y < q.p[2].y && q.p[0].x < q.p[1].x;
    if (!upright || q.p[0].x > 0.0f || q.p[1].x < canvas.x) continue;
    // Whole rows only: a row the quad's edge runs through is drawn.
    if (q.p[0].y <= 0.0f)
      rows.top = std::max(rows.top, static_cast<int>(std::floor(q.p[2].y * toPixels)));
    if (q.p[2].y >= canvas.y)
      rows.bottom =
          std::max(rows.bottom, height() - static_cast<int>(std::ceil(q.p[0].y * toPixels)));
  }
  // A quad may reach past the canvas: down to 800 in the example above gives 1200 rows, cut to
  // 1080.
  rows.top = std::clamp(rows.top, 0, height());
  rows.bottom = std::clamp(rows.bottom, 0, height());
  if (rows.top + rows.bottom >= height()) rows = {};  // nothing of the 3D shows; keep it simple
  return rows;
}

// Must follow setViewport, whose scissor it replaces. The viewport itself stays as it is, so the
// picture is cropped and not squeezed.
void GlRenderer::scissorHiddenRows(const PixelRect& viewport) {
  if (hiddenRows_.top == 0 && hiddenRows_.bottom == 0) return;
  // The viewport's own scissor (GL rows from the bottom), narrowed to the rows that show.
  const auto x = static_cast<GLint>(viewport.x), w = static_cast<GLsizei>(viewport.width);
  const auto y0 = static_cast<GLint>(static_cast<float>(height()) - viewport.y - viewport.height);
  const GLint y1 = y0 + static_cast<GLint>(viewport.height);
  // For a full 1080 viewport with 151 rows hidden above and 148 below, lo is 148 and hi 929,
  // leaving 781 rows. If nothing is left the height is held at 0, since GL rejects a negative one
  // and would keep the old scissor.
  const GLint lo = std::max(y0, hiddenRows_.bottom), hi = std::min(y1, height() - hiddenRows_.top);
  glScissor(x, lo, w, std::max(hi - lo, 0));
}

// Deletes the depth buffer only when the target owns it, because the shared one is still attached
// elsewhere. The names in `t` go stale, so the caller must drop the entry.
void GlRenderer::freeTarget(GpuTexture& t) {
  glDeleteTextures(1, &t.tex);
  if (t.ownDepth) glDeleteRenderbuffers(1, &t.depth);
  glDeleteFramebuffers(1, &t.fbo);
}

// Works on a scene that was never built, as GL ignores the name 0. The reset makes bindSceneTarget
// build again.
void GlRenderer::freeSceneTarget() {
  glDeleteFramebuffers(1, &scene_.fbo);
  if (scene_.ownDepth) glDeleteRenderbuffers(1, &scene_.depth);
  glDeleteTextures(1, &scene_.tex);
  scene_ = {};
}

namespace {
GLuint makeDepth(int w, int h) {
  GLuint rb = 0;
  glGenRenderbuffers(1, &rb);
  glBindRenderbuffer(GL_RENDERBUFFER, rb);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
  return rb;
}
// Leaves `fbo` bound; callers save and restore the binding around it.
void attachDepth(GLuint fbo, GLuint depth) {
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
}
}  // namespace

// Each side grows on its own and never shrinks: 1920x1080 followed by 1024x2048 gives 1920x2048.
// Growing does not carry over the old depth values.
uint32_t GlRenderer::sharedDepth(int w, int h) {
  if (sharedDepth_ != 0 && w <= sharedDepthWidth_ && h <= sharedDepthHeight_) return sharedDepth_;
  // Attachments of different sizes make a framebuffer as big as their overlap, so one
  // buffer the size of the biggest serves all.
  sharedDepthWidth_ = std::max(w, sharedDepthWidth_);
  sharedDepthHeight_ = std::max(h, sharedDepthHeight_);
  const GLuint old = sharedDepth_;
  sharedDepth_ = makeDepth(sharedDepthWidth_, sharedDepthHeight_);
  GLint bound = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  // Every framebuffer using the shared buffer moves to the new one before the old is deleted,
  // since GL detaches a deleted renderbuffer only from the bound framebuffer.
  if (scene_.fbo != 0 && !scene_.ownDepth) attachDepth(scene_.fbo, scene_.depth = sharedDepth_);
  for (auto& [p, t] : targets_)
    if (t.fbo != 0 && !t.ownDepth) attachDepth(t.fbo, t.depth = sharedDepth_);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
  glDeleteRenderbuffers(1, &old);
  return sharedDepth_;
}

// Gives one framebuffer a private depth buffer, so that passes into other targets no longer
// overwrite its depth. The old name is not deleted, as others share it; `own` then keeps
// sharedDepth away and tells the free functions to delete the new one.
void GlRenderer::keepOwnDepth(uint32_t fbo, uint32_t& depth, bool& own, int w, int h) {
  if (own || fbo == 0) return;
  depth = makeDepth(w, h);
  own = true;
  GLint bound = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  attachDepth(fbo, depth);
  // glClear obeys the scissor and the depth mask, and new storage holds undefined values, so both
  // must let the whole buffer through.
  const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  if (scissor) glEnable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
}

// Binds the pass's surface, sets viewport and scissor, clears, then draws the items in the order
// given, without sorting.
void GlRenderer::drawPass(World& world, const CameraPass& pass) {
  int surfaceHeight = height();
  if (pass.target) {
    GpuTexture* t = targetFor(pass.target);
    if (!t) return;
    glBindFramebuffer(GL_FRAMEBUFFER, t->fbo);
    surfaceHeight = t->height;
  } else {
    glBindFramebuffer(GL_FRAMEBUFFER, intoScene_ ? scene_.fbo : 0);
  }
  setViewport(pass.viewport, surfaceHeight);
  // The hidden rows are measured on the window, so they don't apply to a render target.
  if (!pass.target) scissorHiddenRows(pass.viewport);
  // Clears obey the write masks; one left off by earlier drawing would keep old depth or colour.
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  switch (pass.camera->clearFlags) {
    case ClearFlags::Color: {
      const Color c = pass.camera->backgroundColor;
      glClearColor(c.r, c.g, c.b, c.a);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      break;
    }
    // Keeps the colours already there, so this camera draws on top of an earlier picture.
    case ClearFlags::DepthOnly:
      glClear(GL_DEPTH_BUFFER_BIT);
      break;
    case ClearFlags::Nothing:
      break;
  }
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  const Light* light = mainLight(world);
  for (const DrawItem& it : pass.items) {
    if (it.kind == DrawItem::Kind::Mesh) {
      drawMesh(pass, it, light);
    } else {
      drawLoose(pass, it, light);
    }
  }
  // Items may have changed depth writes and blending, so both are put back for what draws next.
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

}  // namespace eng
