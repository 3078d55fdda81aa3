// Where the 3D pass draws. With anti-aliasing on: an off-screen multisampled colour and depth
// target, resolved into the window at the end. Off, with particles to soften: an off-screen
// single-sample target copied into the window at the end (the window's own depth cannot be
// copied into a texture: its format is the driver's). Off, without particles: the window's own
// framebuffer, with no copy at all (a software rasterizer pays about a millisecond for one).
#pragma once
#include <string>

#include "app/render/gl_api.h"

namespace render {

class FrameTarget {
 public:
  FrameTarget() = default;
  ~FrameTarget();
  FrameTarget(const FrameTarget&) = delete;
  FrameTarget& operator=(const FrameTarget&) = delete;

  // (Re)creates the buffers when the size, sample count or need changed; `samples` 0 or 1 is no
  // multisampling, above the driver's limit is clamped; `depth_copy`: copy_depth() will be called. False with a message
  // when incomplete (the frame then draws into the window without anti-aliasing).
  // `out_width` x `out_height` is the window's size; a smaller target (a render scale below 1) is
  // drawn off-screen and stretched over the window at the end.
  bool ensure(int width, int height, int samples, bool depth_copy, GLuint window_fbo, std::string& error,
              int out_width = 0, int out_height = 0);
  void bind() const;
  // Copies the depth so far into depth_texture() and binds the target again; false when the
  // driver cannot copy it (depth formats differ), and then depth_texture() reads as far away.
  bool copy_depth();
  GLuint depth_texture() const { return depth_ok_ ? depth_tex_ : far_tex_; }
  // Depth everywhere far away: particles read it when they are not to be softened.
  GLuint far_texture() const { return far_tex_; }
  // A multisampled frame resolves into the window; a direct one is already there.
  void finish();
  int samples() const { return samples_; }

 private:
  void release();
  GLuint window_ = 0;
  GLuint fbo_ = 0, color_ = 0, depth_ = 0;  // multisampled; 0 when drawing into the window
  GLuint copy_fbo_ = 0, depth_tex_ = 0, resolved_ = 0, far_tex_ = 0;
  bool depth_ok_ = true;
  int width_ = 0, height_ = 0, samples_ = -1;
  int out_width_ = 0, out_height_ = 0;  // the window's size the frame is stretched to
  bool offscreen_ = false;
};

}  // namespace render
