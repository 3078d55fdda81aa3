// The glTF files the model and renderer tests draw on, written by the tests themselves.
// Include from one source file per test program (it carries stb_image_write's static copy).
#pragma once
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include <array>
#include <cmath>

#include "assets/gltf_builder.h"

namespace testing_gltf {

// A w x h PNG of one colour, or of two in a checkerboard of 1-pixel squares.
inline std::vector<unsigned char> png(int w, int h, std::array<uint8_t, 4> a, std::array<uint8_t, 4> b) {
  std::vector<uint8_t> px(static_cast<size_t>(w * h * 4));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const auto& c = (x + y) % 2 ? b : a;
      std::copy(c.begin(), c.end(), px.begin() + (y * w + x) * 4);
    }
  std::vector<unsigned char> out;
  stbi_write_png_to_func(
      [](void* ctx, void* data, int size) {
        auto* o = static_cast<std::vector<unsigned char>*>(ctx);
        o->insert(o->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
      },
      &out, w, h, 4, px.data(), w * 4);
  return out;
}

// glTF nodes, all under "Rig": "Base" (a joint at the origin) with child "Tip" (a joint 1 m up),
// "Triangle" skinned to them (corners (0,0,0) and (1,0,0) on Base, (0,2,0) on Tip), and
// "Marker", a plain copy of the triangle 2 m along +x. The clip "Bend" turns Tip from nothing
// to 90 degrees about +z over one second (two keys). The material's base colour texture is the
// 2 x 2 "Checker".
inline bool write_skinned_triangle(const std::string& path) {
  GltfBuilder g;
  const int pos = g.floats({0, 0, 0, 1, 0, 0, 0, 2, 0}, TINYGLTF_TYPE_VEC3, true);
  const int nrm = g.floats({0, 0, 1, 0, 0, 1, 0, 0, 1}, TINYGLTF_TYPE_VEC3);
  const int uv = g.floats({0, 0, 1, 0, 0, 1}, TINYGLTF_TYPE_VEC2);
  const int joints = g.ushorts({0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}, TINYGLTF_TYPE_VEC4);
  const int weights = g.floats({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, TINYGLTF_TYPE_VEC4);
  const int idx = g.ushorts({0, 1, 2}, TINYGLTF_TYPE_SCALAR);
  const int tex = g.texture("Checker", png(2, 2, {255, 255, 255, 255}, {40, 40, 40, 255}));
  const int mat = g.material("Painted", {1, 0.5, 0.25, 1}, tex);
  const int skinned = g.mesh(
      "TriangleMesh",
      {{"POSITION", pos}, {"NORMAL", nrm}, {"TEXCOORD_0", uv}, {"JOINTS_0", joints}, {"WEIGHTS_0", weights}}, idx, mat);
  const int plain = g.mesh("MarkerMesh", {{"POSITION", pos}, {"NORMAL", nrm}, {"TEXCOORD_0", uv}}, idx, mat);
  const int rig = g.node("Rig");
  const int base = g.node("Base", {}, rig);
  const int tip = g.node("Tip", {0, 1, 0}, base);
  const int tri = g.node("Triangle", {}, rig);
  const int marker = g.node("Marker", {2, 0, 0}, rig);
  g.node_at(marker).mesh = plain;
  g.node_at(tri).mesh = skinned;
  // Inverse bind matrices (column-major): Base at the origin, Tip 1 m up.
  g.node_at(tri).skin = g.skin("Skeleton", {base, tip}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0,  0, 1,  //
                                                         1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1});
  const float s = std::sqrt(0.5f);
  g.clip("Bend", tip, "rotation", {0, 1}, {0, 0, 0, 1, 0, 0, s, s});
  return g.write_glb(path);
}

// A 1 m cube with its base on y = 0, textured in one colour, as the glTF node "Crate"; and a
// clip-less 8 x 8 m floor plate "Floor" (1 cm thick, top at y = 0) in light grey.
inline bool write_crate_and_floor(const std::string& path, std::array<uint8_t, 4> crate_rgba) {
  GltfBuilder g;
  std::vector<float> p, n, t;
  std::vector<uint16_t> idx;
  auto box = [&](float x0, float y0, float z0, float x1, float y1, float z1) {
    p.clear(), n.clear(), t.clear(), idx.clear();
    // Six faces, four corners each, counter-clockwise seen from outside (glTF's front faces).
    const float c[6][4][3] = {{{x1, y0, z1}, {x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}},
                              {{x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}},
                              {{x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}, {x0, y1, z0}},
                              {{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}},
                              {{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}},
                              {{x1, y0, z0}, {x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}}};
    const float nn[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int f = 0; f < 6; ++f) {
      for (int k = 0; k < 4; ++k) {
        p.insert(p.end(), c[f][k], c[f][k] + 3);
        n.insert(n.end(), nn[f], nn[f] + 3);
        t.push_back(k == 1 || k == 2 ? 1.0f : 0.0f);
        t.push_back(k >= 2 ? 0.0f : 1.0f);
      }
      const uint16_t b = static_cast<uint16_t>(f * 4);
      idx.insert(idx.end(), {b, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2), b,
                             static_cast<uint16_t>(b + 2), static_cast<uint16_t>(b + 3)});
    }
  };
  const int tex = g.texture("CrateColour", png(4, 4, crate_rgba, crate_rgba));
  box(-0.5f, 0, -0.5f, 0.5f, 1, 0.5f);
  int crate_mesh = g.mesh("CrateMesh",
                          {{"POSITION", g.floats(p, TINYGLTF_TYPE_VEC3, true)},
                           {"NORMAL", g.floats(n, TINYGLTF_TYPE_VEC3)},
                           {"TEXCOORD_0", g.floats(t, TINYGLTF_TYPE_VEC2)}},
                          g.ushorts(idx, TINYGLTF_TYPE_SCALAR), g.material("Crate", {1, 1, 1, 1}, tex));
  box(-4, -0.01f, -4, 4, 0, 4);
  int floor_mesh = g.mesh(
      "FloorMesh", {{"POSITION", g.floats(p, TINYGLTF_TYPE_VEC3, true)}, {"NORMAL", g.floats(n, TINYGLTF_TYPE_VEC3)}},
      g.ushorts(idx, TINYGLTF_TYPE_SCALAR), g.material("Floor", {0.7, 0.7, 0.7, 1}));
  g.node_at(g.node("Crate")).mesh = crate_mesh;
  g.node_at(g.node("Floor")).mesh = floor_mesh;
  return g.write_glb(path);
}

}  // namespace testing_gltf
