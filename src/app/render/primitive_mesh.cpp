// Triangle meshes of the primitive shapes; see primitive_mesh.h for sizes and winding.
#include "app/render/primitive_mesh.h"

#include <cmath>
#include <string>

namespace render {
namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr int kSlices = 24;  // around the y axis
constexpr int kStacks = 16;  // pole to pole on spheres; halved per cap on capsules

struct V3 {
  float x, y, z;
};
V3 sub(V3 a, V3 b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
V3 cross3(V3 a, V3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float length3(V3 a) {
  return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
}

uint16_t add_vertex(MeshData& m, V3 p, V3 n) {
  m.vertices.push_back({{p.x, p.y, p.z}, {n.x, n.y, n.z}});
  return static_cast<uint16_t>(m.vertices.size() - 1);
}

// Pole rings collapse to one point; their zero-area triangles are left out.
void add_triangle(MeshData& m, uint16_t a, uint16_t b, uint16_t c) {
  auto pos = [&](uint16_t i) {
    const float* p = m.vertices[i].position;
    return V3{p[0], p[1], p[2]};
  };
  if (length3(cross3(sub(pos(b), pos(a)), sub(pos(c), pos(a)))) < 1e-9f) return;
  m.indices.insert(m.indices.end(), {a, b, c});
}

// A face of four corners centre + (+-u +-v) / 2 with normal n = cross(u, v).
void add_face(MeshData& m, V3 n, V3 u, V3 v, float offset) {
  auto corner = [&](float su, float sv) {
    return V3{n.x * offset + (u.x * su + v.x * sv) * 0.5f, n.y * offset + (u.y * su + v.y * sv) * 0.5f,
              n.z * offset + (u.z * su + v.z * sv) * 0.5f};
  };
  uint16_t a = add_vertex(m, corner(-1, -1), n);
  uint16_t b = add_vertex(m, corner(1, -1), n);
  uint16_t c = add_vertex(m, corner(1, 1), n);
  uint16_t d = add_vertex(m, corner(-1, 1), n);
  add_triangle(m, a, b, c);
  add_triangle(m, a, c, d);
}

struct Ring {
  float latitude;  // radians, -pi/2 at the bottom pole
  float y_offset;  // capsules shift each cap away from the middle
};

// Rings of a sphere-like surface of radius 0.5, bottom to top, joined by quads.
void add_rings(MeshData& m, const std::vector<Ring>& rings) {
  const size_t first = m.vertices.size();
  for (const Ring& r : rings) {
    for (int i = 0; i <= kSlices; ++i) {
      float lon = 2 * kPi * static_cast<float>(i) / kSlices;
      V3 n{std::cos(r.latitude) * std::cos(lon), std::sin(r.latitude), std::cos(r.latitude) * std::sin(lon)};
      add_vertex(m, {n.x * 0.5f, n.y * 0.5f + r.y_offset, n.z * 0.5f}, n);
    }
  }
  const int row = kSlices + 1;
  for (size_t j = 0; j + 1 < rings.size(); ++j) {
    for (int i = 0; i < kSlices; ++i) {
      auto at = [&](int ii, size_t jj) { return static_cast<uint16_t>(first + jj * row + static_cast<size_t>(ii)); };
      // Going up the latitude first, then along the longitude, turns outwards.
      add_triangle(m, at(i, j), at(i, j + 1), at(i + 1, j + 1));
      add_triangle(m, at(i, j), at(i + 1, j + 1), at(i + 1, j));
    }
  }
}

MeshData build_box() {
  MeshData m;
  add_face(m, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 0.5f);
  add_face(m, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}, 0.5f);
  add_face(m, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, 0.5f);
  add_face(m, {0, -1, 0}, {1, 0, 0}, {0, 0, 1}, 0.5f);
  add_face(m, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, 0.5f);
  add_face(m, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}, 0.5f);
  return m;
}

MeshData build_sphere() {
  std::vector<Ring> rings;
  for (int j = 0; j <= kStacks; ++j) rings.push_back({-kPi / 2 + kPi * static_cast<float>(j) / kStacks, 0});
  MeshData m;
  add_rings(m, rings);
  return m;
}

MeshData build_capsule(float height) {
  if (!(height >= 1.0f)) height = 1.0f;
  const float half_middle = (height - 1.0f) * 0.5f;
  std::vector<Ring> rings;
  const int half = kStacks / 2;
  for (int j = 0; j <= half; ++j) rings.push_back({-kPi / 2 + (kPi / 2) * static_cast<float>(j) / half, -half_middle});
  for (int j = 0; j <= half; ++j) rings.push_back({(kPi / 2) * static_cast<float>(j) / half, half_middle});
  MeshData m;
  add_rings(m, rings);
  // Capsule rings are 0.5 from the axis; scale them to a unit-tall shape so size.y is the height.
  for (MeshVertex& v : m.vertices) v.position[1] /= height;
  // The y squash changes the slope of the caps; their normals follow the inverse scale.
  for (MeshVertex& v : m.vertices) {
    V3 n{v.normal[0], v.normal[1] * height, v.normal[2]};
    float l = length3(n);
    v.normal[0] = n.x / l;
    v.normal[1] = n.y / l;
    v.normal[2] = n.z / l;
  }
  return m;
}

MeshData build_cylinder() {
  MeshData m;
  const size_t side = m.vertices.size();
  for (int i = 0; i <= kSlices; ++i) {
    float lon = 2 * kPi * static_cast<float>(i) / kSlices;
    V3 n{std::cos(lon), 0, std::sin(lon)};
    add_vertex(m, {n.x * 0.5f, -0.5f, n.z * 0.5f}, n);
    add_vertex(m, {n.x * 0.5f, 0.5f, n.z * 0.5f}, n);
  }
  for (int i = 0; i < kSlices; ++i) {
    auto bottom = [&](int ii) { return static_cast<uint16_t>(side + 2 * static_cast<size_t>(ii)); };
    auto top = [&](int ii) { return static_cast<uint16_t>(side + 2 * static_cast<size_t>(ii) + 1); };
    add_triangle(m, bottom(i), top(i), top(i + 1));
    add_triangle(m, bottom(i), top(i + 1), bottom(i + 1));
  }
  for (float y : {-0.5f, 0.5f}) {
    V3 n{0, y > 0 ? 1.0f : -1.0f, 0};
    uint16_t centre = add_vertex(m, {0, y, 0}, n);
    const size_t ring = m.vertices.size();
    for (int i = 0; i <= kSlices; ++i) {
      float lon = 2 * kPi * static_cast<float>(i) / kSlices;
      add_vertex(m, {std::cos(lon) * 0.5f, y, std::sin(lon) * 0.5f}, n);
    }
    for (int i = 0; i < kSlices; ++i) {
      auto r = static_cast<uint16_t>(ring + static_cast<size_t>(i));
      if (y > 0)
        add_triangle(m, centre, static_cast<uint16_t>(r + 1), r);
      else
        add_triangle(m, centre, r, static_cast<uint16_t>(r + 1));
    }
  }
  return m;
}

}  // namespace

std::optional<Shape> shape_from_name(std::string_view name) {
  if (name == "box") return Shape::Box;
  if (name == "cylinder") return Shape::Cylinder;
  if (name == "sphere") return Shape::Sphere;
  if (name == "capsule") return Shape::Capsule;
  if (name == "plane") return Shape::Plane;
  return std::nullopt;
}

MeshData build_mesh(Shape shape, float capsule_height) {
  switch (shape) {
    case Shape::Box:
      return build_box();
    case Shape::Sphere:
      return build_sphere();
    case Shape::Cylinder:
      return build_cylinder();
    case Shape::Capsule:
      return build_capsule(capsule_height);
    case Shape::Plane: {
      MeshData m;
      add_face(m, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, 0);
      return m;
    }
    case Shape::Quad: {
      MeshData m;
      add_face(m, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}, 0);
      return m;
    }
  }
  return {};
}

}  // namespace render
