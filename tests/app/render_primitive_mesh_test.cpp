// The renderer's primitive meshes: closed shapes wind outwards (back-face culling depends on it),
// stay inside their unit size and carry unit normals.
#include <gtest/gtest.h>

#include <cmath>

#include "app/render/primitive_mesh.h"

namespace {

using render::MeshData;
using render::Shape;

// A plain aggregate, so the tests can brace-initialise points and directions in place.
struct V {
  float x, y, z;
};
V at(const MeshData& m, uint16_t i) {
  return {m.vertices[i].position[0], m.vertices[i].position[1], m.vertices[i].position[2]};
}
V sub(V a, V b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
// The sign follows the argument order: x cross y gives +z, and swapping the two flips it. The
// winding checks rest on this.
V cross(V a, V b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float dot(V a, V b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

struct ClosedCase {
  const char* name;
  Shape shape;
  // Height over diameter, so 1 leaves a capsule no straight section between its caps. It is handed
  // to build_mesh for every shape.
  float capsule_height;
};

class ClosedShapes : public ::testing::TestWithParam<ClosedCase> {};

TEST_P(ClosedShapes, EveryTriangleFacesOutwardsAndTheShapeFitsItsUnitBox) {
  MeshData m = render::build_mesh(GetParam().shape, GetParam().capsule_height);
  ASSERT_FALSE(m.indices.empty());
  ASSERT_EQ(m.indices.size() % 3, 0u);
  for (size_t t = 0; t < m.indices.size(); t += 3) {
    V a = at(m, m.indices[t]), b = at(m, m.indices[t + 1]), c = at(m, m.indices[t + 2]);
    // The length is twice the triangle's area, so a triangle collapsed to a line or point gives
    // zero and fails the strict check below too.
    V n = cross(sub(b, a), sub(c, a));
    V centroid{(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3};
    // Convex shapes around the origin: outwards is away from the centre.
    ASSERT_GT(dot(n, centroid), 0) << "triangle " << t / 3 << " winds inwards";
    // The stored normals agree with the winding.
    const float* vn = m.vertices[m.indices[t]].normal;
    // Only the first corner's normal is compared. The vector n is not normalised, so just the sign
    // counts, and the small slack absorbs rounding.
    EXPECT_GT(dot(n, {vn[0], vn[1], vn[2]}), -1e-6f) << "triangle " << t / 3;
  }
  for (const auto& v : m.vertices) {
    // The bound holds for the capsule of height 3 as well: its mesh is stored squashed along y and
    // regains its proportions when scaled.
    for (float p : v.position) EXPECT_LE(std::fabs(p), 0.5f + 1e-5f);
    EXPECT_NEAR(std::sqrt(v.normal[0] * v.normal[0] + v.normal[1] * v.normal[1] + v.normal[2] * v.normal[2]), 1.0f,
                1e-4f);
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, ClosedShapes,
                         ::testing::Values(ClosedCase{"Box", Shape::Box, 2}, ClosedCase{"Sphere", Shape::Sphere, 2},
                                           ClosedCase{"Cylinder", Shape::Cylinder, 2},
                                           ClosedCase{"Capsule", Shape::Capsule, 3},
                                           ClosedCase{"RoundCapsule", Shape::Capsule, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PrimitiveMesh, FlatShapesFaceTheirDocumentedSide) {
  struct Flat {
    Shape shape;
    V facing;
  };
  // A flat shape encloses nothing, so its winding is compared with a fixed direction instead of
  // the centroid.
  for (Flat f : {Flat{Shape::Plane, {0, 1, 0}}, Flat{Shape::Quad, {0, 0, -1}}}) {
    MeshData m = render::build_mesh(f.shape);
    ASSERT_EQ(m.indices.size(), 6u);
    for (size_t t = 0; t < m.indices.size(); t += 3) {
      V n = cross(sub(at(m, m.indices[t + 1]), at(m, m.indices[t])), sub(at(m, m.indices[t + 2]), at(m, m.indices[t])));
      EXPECT_GT(dot(n, f.facing), 0);
    }
  }
}

TEST(PrimitiveMesh, CapsuleCapsStayRoundWhenScaledToTheirSize) {
  // Height 3 over diameter 1: scaled by (1, 3, 1) the caps must be hemispheres of radius 0.5.
  MeshData m = render::build_mesh(Shape::Capsule, 3);
  float top = 0;
  float widest_at_top = 0;
  for (const auto& v : m.vertices) top = std::max(top, v.position[1] * 3);
  // Looks for the ring where cap meets side: 1.5 - 0.5 = 1.0 after scaling, a stored y of about
  // 0.333. Without vertices in that thin band the width stays 0 and the last check fails.
  for (const auto& v : m.vertices)
    if (v.position[1] * 3 > top - 0.5f - 1e-4f && v.position[1] * 3 < top - 0.5f + 1e-4f)
      widest_at_top = std::max(widest_at_top, std::hypot(v.position[0], v.position[2]));
  EXPECT_NEAR(top, 1.5f, 1e-4f);
  EXPECT_NEAR(widest_at_top, 0.5f, 1e-3f);
}

TEST(PrimitiveMesh, SceneShapeNames) {
  EXPECT_EQ(render::shape_from_name("box"), Shape::Box);
  EXPECT_EQ(render::shape_from_name("capsule"), Shape::Capsule);
  EXPECT_EQ(render::shape_from_name("plane"), Shape::Plane);
  // Names are case-sensitive, and an unknown one yields an empty optional, not a default shape.
  EXPECT_FALSE(render::shape_from_name("Box").has_value());
  EXPECT_FALSE(render::shape_from_name("quad").has_value());  // the sprite quad is the renderer's own
}

}  // namespace
