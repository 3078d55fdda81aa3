// Triangle meshes of the renderer's primitive shapes, built once on the CPU at unit size.
//
// Unit sizes (scaled by MeshPrimitive::size and the object's scale when drawn): box, sphere and
// cylinder fill the cube [-0.5, 0.5]^3; the plane is 1 x 1 in XZ facing +y; the quad is 1 x 1 in
// XY facing -z (particle sprites); a capsule is 1 across and `height` tall, so its caps stay round
// when it is scaled by (diameter, diameter * height, diameter).
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace render {

enum class Shape { Box, Cylinder, Sphere, Capsule, Plane, Quad };

struct MeshVertex {
  float position[3];
  float normal[3];
};

// Every triangle winds so that cross(b - a, c - a) points out of the shape.
struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<uint16_t> indices;
};

// "box", "cylinder", "sphere", "capsule", "plane" (as scene files write them); nullopt otherwise.
std::optional<Shape> shape_from_name(std::string_view name);

// For Shape::Capsule, `capsule_height` is the height over the diameter (at least 1).
MeshData build_mesh(Shape shape, float capsule_height = 2.0f);

}  // namespace render
