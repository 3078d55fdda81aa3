// The 3D pass's target; see frame_target.h.
#include "app/render/frame_target.h"

#include <algorithm>

namespace render {

// Builds and owns the framebuffers of the 3D pass and moves the finished picture into the window.
// ensure() comes first and settles the path: fbo_ is non-zero for an off-screen frame and 0 when
// drawing straight into the window, which bind(), copy_depth() and finish() test. A frame then
// calls bind(), draws, may call copy_depth() part-way to read the depth so far, and ends with
// finish(). The GL context must still be current when the object is destroyed.
FrameTarget::~FrameTarget() {
  release();
}

void FrameTarget::release() {
  for (GLuint* f : {&fbo_, &copy_fbo_})
    if (*f) glDeleteFramebuffers(1, f), *f = 0;
  for (GLuint* r : {&color_, &depth_, &resolved_})
    if (*r) glDeleteRenderbuffers(1, r), *r = 0;
  for (GLuint* t : {&depth_tex_, &far_tex_})
    if (*t) glDeleteTextures(1, t), *t = 0;
}

bool FrameTarget::ensure(int width, int height, int samples, bool depth_copy, GLuint window_fbo, std::string& error,
                         int out_width, int out_height) {
  GLint max_samples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &max_samples);
  // A request of 1 becomes 0, so both compare equal below; 8 where the driver's limit is 4 becomes
  // 4, and later calls compare that clamped value.
  samples = samples <= 1 ? 0 : std::min(samples, static_cast<int>(max_samples));
  if (out_width <= 0 || out_height <= 0) out_width = width, out_height = height;
  const bool offscreen = samples > 0 || depth_copy || out_width != width || out_height != height;
  // depth_copy counts only through offscreen: toggling it at 4 samples rebuilds nothing, while at
  // 0 samples and equal sizes it does.
  if (copy_fbo_ && width == width_ && height == height_ && samples == samples_ && offscreen == offscreen_ &&
      window_fbo == window_ && out_width == out_width_ && out_height == out_height_)
    return true;
  release();
  // Stored before anything can fail, since bind() needs the window's framebuffer and the size even
  // after a failed build.
  width_ = width, height_ = height, samples_ = samples, window_ = window_fbo, offscreen_ = offscreen;
  out_width_ = out_width, out_height_ = out_height;
  depth_ok_ = true;
  GLenum status = GL_FRAMEBUFFER_COMPLETE;
  if (offscreen) {
    glGenRenderbuffers(1, &color_);
    glBindRenderbuffer(GL_RENDERBUFFER, color_);
    // A sample count of 0 gives ordinary single-sample storage, so one call serves both off-screen
    // cases.
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width, height);
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  }
  // The single-sample side: the depth copy the particles read, and the colour a multisampled
  // frame resolves into first (a resolve must keep the format; the window's may differ).
  glGenTextures(1, &depth_tex_);
  glBindTexture(GL_TEXTURE_2D, depth_tex_);
  // Same depth format as the off-screen renderbuffer, because a depth blit needs matching formats.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, width, height, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Stands in for the copy when there is none: everything far away, so nothing fades.
  const GLuint far_depth = 0xffffffffu;
  glGenTextures(1, &far_tex_);
  glBindTexture(GL_TEXTURE_2D, far_tex_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, 1, 1, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, &far_depth);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glBindTexture(GL_TEXTURE_2D, 0);
  glGenRenderbuffers(1, &resolved_);
  glBindRenderbuffer(GL_RENDERBUFFER, resolved_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  // Made on the direct path too: a non-zero copy_fbo_ tells the next ensure() that there are
  // buffers to reuse.
  glGenFramebuffers(1, &copy_fbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, copy_fbo_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolved_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth_tex_, 0);
  const GLenum copy_status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  glBindFramebuffer(GL_FRAMEBUFFER, window_);
  if (status != GL_FRAMEBUFFER_COMPLETE || copy_status != GL_FRAMEBUFFER_COMPLETE) {
    error = "the 3D frame target is incomplete (status " + std::to_string(status) + ", depth copy " +
            std::to_string(copy_status) + ")";
    // Zeroes fbo_ and copy_fbo_, so bind() falls back to the window, finish() does nothing and the
    // next ensure() tries again.
    release();
    samples_ = -1;
    return false;
  }
  return true;
}

void FrameTarget::bind() const {
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_ ? fbo_ : window_);
  glViewport(0, 0, width_, height_);
}

// A failed blit clears depth_ok_ until ensure() rebuilds, so later calls return at once instead of
// failing every frame.
bool FrameTarget::copy_depth() {
  if (!depth_ok_ || !copy_fbo_) return false;
  // Drains older errors, so the check after the blit reports on the blit alone.
  while (glGetError() != GL_NO_ERROR) {
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_ ? fbo_ : window_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, copy_fbo_);
  glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
  // The window's depth may be stored unlike the texture; then the particles go unsoftened.
  if (glGetError() != GL_NO_ERROR) depth_ok_ = false;
  bind();
  return depth_ok_;
}

void FrameTarget::finish() {
  if (!fbo_) return;
  GLuint from = fbo_;
  // A multisampled source cannot be stretched while it resolves, so it goes to copy_fbo_ at equal
  // size first and the second blit does the scaling.
  if (samples_ > 0) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, copy_fbo_);
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    from = copy_fbo_;
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, window_);
  // A scaled frame is stretched smoothly; a same-sized one is copied as it is.
  const bool scaled = out_width_ != width_ || out_height_ != height_;
  // A 960x540 frame in a 1920x1080 window is doubled each way with GL_LINEAR.
  glBlitFramebuffer(0, 0, width_, height_, 0, 0, out_width_, out_height_, GL_COLOR_BUFFER_BIT,
                    scaled ? GL_LINEAR : GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, window_);
}

}  // namespace render
