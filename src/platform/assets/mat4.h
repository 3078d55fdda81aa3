// 4 x 4 matrices for model poses and the renderer: column-major, as GL reads them, and acting on
// column vectors (p' = M * p), so `a * b` applies b first.
#pragma once
#include "platform/core/math.h"

namespace platform {

struct Mat4 {
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  static Mat4 identity() { return {}; }
  // Translation * rotation * scale, the order of a scene pose and of a glTF node.
  static Mat4 trs(Vec3 t, Quat r, Vec3 s);
  static Mat4 translation(Vec3 t) { return trs(t, {}, {1, 1, 1}); }

  float& at(int row, int col) { return m[col * 4 + row]; }
  float at(int row, int col) const { return m[col * 4 + row]; }
  Mat4 operator*(const Mat4& o) const;
  Vec3 transform_point(Vec3 p) const;
  Vec3 transform_vector(Vec3 v) const;  // no translation
  Vec3 translation_part() const { return {m[12], m[13], m[14]}; }
  // General inverse; the identity when the matrix is singular.
  Mat4 inverse() const;
  bool approx(const Mat4& o, float eps = 1e-4f) const;
};

}  // namespace platform
