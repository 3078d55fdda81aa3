// glTF to Model; see model_loader.h.
//
// tinygltf's implementation lives here, on the system's nlohmann/json. It decodes no images
// (the renderer does, with the stb_image the device service already builds); only their declared
// size is read here, through the image decoder.
#include "platform/assets/model_loader.h"

#include <nlohmann/json.hpp>

#include "platform/services/image_decoder.h"

#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_INCLUDE_JSON
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wpedantic"
#include <tiny_gltf.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace platform {
namespace {

// [SECTION] Axes ------------------------------------------------------------------------------

// glTF is right-handed; the engine is left-handed with the same y and z: mirror x.
Vec3 flip(Vec3 v) {
  return {-v.x, v.y, v.z};
}
// Mirroring x keeps a turn about x and reverses turns about y and z, hence the two changed signs.
Quat flip(Quat q) {
  return {q.x, -q.y, -q.z, q.w};
}
// S * M * S with S = diag(-1, 1, 1, 1), for matrices (inverse bind, node matrices).
Mat4 flip(const Mat4& m) {
  // Only entries with exactly one index at 0 change sign. A translation's x, at row 0 and column
  // 3, is negated; the entry at (0, 0) would be negated twice and so stays.
  Mat4 r = m;
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row)
      if ((c == 0) != (row == 0)) r.at(row, c) = -m.at(row, c);
  return r;
}

// [SECTION] Accessors -------------------------------------------------------------------------

// Bounds a real model never meets (the largest the game ships has about 18,000 vertices). A file
// can declare far more than it holds, or point many primitives at one big accessor, to make the
// loader allocate gigabytes; these stop it before anything is allocated.
constexpr size_t kMaxAccessorValues = size_t{1} << 24;  // floats read from one accessor
// This and the index and clip limits are budgets that one Reader draws down over a whole load, not
// limits for each primitive or clip.
constexpr size_t kMaxVertices = size_t{1} << 20;        // all primitives of a model together
constexpr size_t kMaxIndices = size_t{1} << 22;
constexpr size_t kMaxClipValues = size_t{1} << 22;     // key times and values of all clips together
constexpr size_t kMaxTextureBytes = size_t{64} << 20;  // encoded images kept, all textures together
constexpr uint64_t kMaxTextureSide = 4096;             // pixels, as for downloaded pictures

// Checked access to the parsed file's accessors. It holds references, so the glTF model and the
// error string must outlive it. One Reader serves a whole load, because its remaining budgets have
// to carry over from one mesh or clip to the next.
struct Reader {
  const tinygltf::Model& gltf;
  std::string& error;
  size_t vertices_left = kMaxVertices;
  size_t indices_left = kMaxIndices;
  size_t clip_values_left = kMaxClipValues;

  // Where an accessor's elements are: `base` is null for an accessor without a buffer view (all
  // zeros, as glTF says). Every offset, stride and count is checked against the buffer view and
  // the buffer without overflow, so the reads after it stay inside the buffer.
  struct Span {
    const tinygltf::Accessor* accessor = nullptr;
    const unsigned char* base = nullptr;
    size_t stride = 0;
    int have = 0;   // components per element
    int csize = 0;  // bytes per component
  };

  // Finds and checks an accessor's storage without reading an element. The raw reads in floats()
  // and indices() depend on it having succeeded, as they do no range checks of their own.
  bool locate(int index, Span& out) {
    const std::string what = "accessor " + std::to_string(index);
    if (index < 0 || static_cast<size_t>(index) >= gltf.accessors.size()) return fail(what + " does not exist");
    const tinygltf::Accessor& a = gltf.accessors[static_cast<size_t>(index)];
    out.accessor = &a;
    out.have = tinygltf::GetNumComponentsInType(static_cast<uint32_t>(a.type));
    out.csize = tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(a.componentType));
    if (out.have <= 0 || out.csize <= 0) return fail(what + " has an unknown type");
    if (a.sparse.isSparse) return fail(what + " is sparse, which is not supported");
    if (a.count > kMaxAccessorValues)
      return fail(what + " declares " + std::to_string(a.count) + " elements, more than a model may hold");
    // Success with a null base and a stride of 0: callers have to test base before reading and
    // supply the zeros themselves.
    if (a.bufferView < 0) return true;
    if (static_cast<size_t>(a.bufferView) >= gltf.bufferViews.size()) return fail(what + ": no such buffer view");
    const tinygltf::BufferView& v = gltf.bufferViews[static_cast<size_t>(a.bufferView)];
    if (v.buffer < 0 || static_cast<size_t>(v.buffer) >= gltf.buffers.size())
      return fail(what + ": buffer view without a buffer");
    const std::vector<unsigned char>& data = gltf.buffers[static_cast<size_t>(v.buffer)].data;
    // The offset is compared first, so the subtraction cannot wrap; offset + length could wrap
    // round and pass.
    if (v.byteOffset > data.size() || v.byteLength > data.size() - v.byteOffset)
      return fail(what + ": its buffer view reaches past its buffer");
    const size_t elem = static_cast<size_t>(out.have) * static_cast<size_t>(out.csize);
    // A stride of 0 means tightly packed. Using the element size here also keeps the division
    // below from dividing by zero.
    out.stride = v.byteStride ? v.byteStride : elem;
    if (a.byteOffset > v.byteLength) return fail(what + " reaches past its buffer");
    // With 36 bytes of room and packed 12-byte elements, (36 - 12) / 12 = 2: a count of 3 passes
    // since 3 - 1 = 2, and a count of 4 is refused.
    const size_t room = v.byteLength - a.byteOffset;
    // The last element starts at (count - 1) * stride and needs elem bytes: divide, never multiply.
    if (a.count > 0 && (room < elem || (a.count - 1) > (room - elem) / out.stride))
      return fail(what + " reaches past its buffer");
    out.base = data.data() + v.byteOffset + a.byteOffset;
    return true;
  }

  // The element count an accessor declares, 0 when there is no such accessor.
  size_t declared(int index) const {
    return index >= 0 && static_cast<size_t>(index) < gltf.accessors.size()
               ? gltf.accessors[static_cast<size_t>(index)].count
               : 0;
  }

  // Every element of an accessor as `comps` floats (normalized integers to [0, 1] or [-1, 1]
  // when the accessor says so or `force_normalized`). False and a message on a malformed one.
  bool floats(int index, int comps, std::vector<float>& out, bool force_normalized = false) {
    out.clear();
    Span s;
    if (!locate(index, s)) return false;
    const tinygltf::Accessor& a = *s.accessor;
    // locate() limits the element count; this limits elements times components, again by division.
    // Sixteen floats per element leave room for 2^24 / 16 = 1,048,576 elements.
    if (a.count > kMaxAccessorValues / static_cast<size_t>(comps))
      return fail("accessor " + std::to_string(index) + " declares more values than a model may hold");
    // Zero-filled before reading, which is already the full answer for an accessor without a
    // buffer view and also fills components that the accessor does not have.
    out.assign(a.count * static_cast<size_t>(comps), 0.0f);
    if (!s.base) return true;
    const bool norm = a.normalized || force_normalized;
    for (size_t i = 0; i < a.count; ++i) {
      const unsigned char* p = s.base + s.stride * i;
      // Stops at the narrower of the two widths: reading a two-component accessor as three floats
      // leaves the third at 0, and surplus components are ignored. Values are copied out with
      // memcpy because an offset from the file need not be aligned.
      for (int c = 0; c < comps && c < s.have; ++c) {
        const unsigned char* q = p + static_cast<size_t>(c) * static_cast<size_t>(s.csize);
        float f = 0;
        switch (a.componentType) {
          case TINYGLTF_COMPONENT_TYPE_FLOAT:
            std::memcpy(&f, q, 4);
            break;
          case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
            f = norm ? *q / 255.0f : *q;
            break;
          case TINYGLTF_COMPONENT_TYPE_BYTE: {
            auto v = static_cast<int8_t>(*q);
            // A signed byte reaches -128, and -128 / 127 is just below -1, so it is clamped; the
            // 16-bit case does the same.
            f = norm ? std::max(v / 127.0f, -1.0f) : v;
            break;
          }
          case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
            uint16_t v;
            std::memcpy(&v, q, 2);
            f = norm ? v / 65535.0f : v;
            break;
          }
          case TINYGLTF_COMPONENT_TYPE_SHORT: {
            int16_t v;
            std::memcpy(&v, q, 2);
            f = norm ? std::max(v / 32767.0f, -1.0f) : v;
            break;
          }
          case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
            uint32_t v;
            std::memcpy(&v, q, 4);
            f = static_cast<float>(v);
            break;
          }
          default:
            return fail("accessor " + std::to_string(index) + " has an unsupported component type");
        }
        out[i * static_cast<size_t>(comps) + static_cast<size_t>(c)] = f;
      }
    }
    return true;
  }

  // Charges the index budget before allocating. Whether the indices fit the vertices is not known
  // here; read_primitive checks that afterwards.
  bool indices(int index, std::vector<uint32_t>& out) {
    out.clear();
    if (index < 0 || static_cast<size_t>(index) >= gltf.accessors.size()) return fail("index accessor missing");
    Span s;
    if (!locate(index, s)) return false;
    const tinygltf::Accessor& a = *s.accessor;
    if (a.count > indices_left) return fail("more than " + std::to_string(kMaxIndices) + " indices");
    indices_left -= a.count;
    if (a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT) {
      // Read exactly: a float holds only 24 bits.
      out.assign(a.count, 0);
      if (s.base)
        for (size_t i = 0; i < a.count; ++i) std::memcpy(&out[i], s.base + s.stride * i, 4);
      return true;
    }
    // glTF indices are unsigned integers; a signed or float accessor could hold -1 or NaN.
    if (a.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE &&
        a.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT)
      return fail("index accessor " + std::to_string(index) + " is not of unsigned integers");
    std::vector<float> f;
    if (!floats(index, 1, f)) return false;
    out.reserve(f.size());
    // Exact for these types: the largest value, 65535, fits well within a float's 24 bits.
    for (float x : f) out.push_back(static_cast<uint32_t>(x));
    return true;
  }

  bool fail(const std::string& m) {
    error = m;
    return false;
  }
};

int attribute(const tinygltf::Primitive& p, const char* name) {
  auto it = p.attributes.find(name);
  return it == p.attributes.end() ? -1 : it->second;
}

// [SECTION] Meshes ----------------------------------------------------------------------------

void fill_normals(ModelPrimitive& p) {
  // Normals start from zero because they are summed over the triangles that share a vertex. The
  // cross product is twice the triangle's area long, so large triangles weigh more. Needs indices
  // already checked and re-wound, otherwise it would read past the vertices or point the normals
  // inwards.
  for (ModelVertex& v : p.vertices) v.normal[0] = v.normal[1] = v.normal[2] = 0;
  for (size_t i = 0; i + 2 < p.indices.size(); i += 3) {
    ModelVertex* t[3] = {&p.vertices[p.indices[i]], &p.vertices[p.indices[i + 1]], &p.vertices[p.indices[i + 2]]};
    Vec3 a{t[0]->position[0], t[0]->position[1], t[0]->position[2]};
    Vec3 b{t[1]->position[0], t[1]->position[1], t[1]->position[2]};
    Vec3 c{t[2]->position[0], t[2]->position[1], t[2]->position[2]};
    Vec3 n = cross(b - a, c - a);  // outwards, with the engine's winding
    for (ModelVertex* v : t)
      for (int k = 0; k < 3; ++k) v->normal[k] += (&n.x)[k];
  }
  for (ModelVertex& v : p.vertices) {
    Vec3 n = Vec3{v.normal[0], v.normal[1], v.normal[2]}.normalized();
    // A normalized vector has length 1 or, where nothing usable was summed, 0. An unused vertex or
    // one with only degenerate triangles thus gets the up vector.
    if (n.length() < 0.5f) n = Vec3::up();
    v.normal[0] = n.x, v.normal[1] = n.y, v.normal[2] = n.z;
  }
}

// Tangents along +u for normal maps, when the file has none.
void fill_tangents(ModelPrimitive& p) {
  // Sums per vertex the directions in which u and v grow. It reads the normals, so fill_normals
  // has to come first when the file has none.
  std::vector<Vec3> tan(p.vertices.size()), bit(p.vertices.size());
  for (size_t i = 0; i + 2 < p.indices.size(); i += 3) {
    const uint32_t ix[3] = {p.indices[i], p.indices[i + 1], p.indices[i + 2]};
    const ModelVertex &v0 = p.vertices[ix[0]], &v1 = p.vertices[ix[1]], &v2 = p.vertices[ix[2]];
    Vec3 e1 =
        Vec3{v1.position[0], v1.position[1], v1.position[2]} - Vec3{v0.position[0], v0.position[1], v0.position[2]};
    Vec3 e2 =
        Vec3{v2.position[0], v2.position[1], v2.position[2]} - Vec3{v0.position[0], v0.position[1], v0.position[2]};
    float du1 = v1.uv[0] - v0.uv[0], dv1 = v1.uv[1] - v0.uv[1], du2 = v2.uv[0] - v0.uv[0], dv2 = v2.uv[1] - v0.uv[1];
    // Twice the triangle's signed area in texture space. Corners at uv (0,0), (1,0), (0,1) give 1
    // * 1 - 0 * 0 = 1, so t is e1 and b is e2. Near zero the mapping has no direction and 1 / det
    // would blow up, so the triangle is skipped.
    float det = du1 * dv2 - du2 * dv1;
    if (std::fabs(det) < 1e-12f) continue;
    float r = 1.0f / det;
    Vec3 t = (e1 * dv2 - e2 * dv1) * r, b = (e2 * du1 - e1 * du2) * r;
    for (uint32_t k : ix) {
      tan[k] += t;
      bit[k] += b;
    }
  }
  for (size_t i = 0; i < p.vertices.size(); ++i) {
    ModelVertex& v = p.vertices[i];
    Vec3 n{v.normal[0], v.normal[1], v.normal[2]};
    // Takes out the part along the normal, leaving a tangent at right angles to it. When nothing
    // is left, the fallback crosses the normal with right, or with up once the normal is itself
    // close to the x axis, where the cross product with right would vanish.
    Vec3 t = (tan[i] - n * dot(n, tan[i])).normalized();
    if (t.length() < 0.5f)
      t = std::fabs(n.x) < 0.9f ? cross(Vec3::right(), n).normalized() : cross(Vec3::up(), n).normalized();
    // The sign tells whether the texture is mirrored here: the bitangent can then be rebuilt as
    // cross(n, t) * w and need not be stored.
    float w = dot(cross(n, t), bit[i]) < 0 ? -1.0f : 1.0f;
    v.tangent[0] = t.x, v.tangent[1] = t.y, v.tangent[2] = t.z, v.tangent[3] = w;
  }
  p.has_tangents = true;
}

// POSITION sets the vertex count and the other attributes have to match it. The order matters:
// attributes, then indices checked, trimmed and re-wound, then normals, then tangents, each step
// using the ones before. On failure `out` is left half filled and the caller drops it.
bool read_primitive(Reader& r, const tinygltf::Primitive& src, ModelPrimitive& out, bool needs_tangents) {
  const int pos = attribute(src, "POSITION");
  if (pos < 0) return r.fail("a primitive has no POSITION");
  // Checks the accessor before its declared count is charged to the budget, so a broken accessor
  // is reported as such and not as too many vertices.
  if (Reader::Span span; !r.locate(pos, span)) return false;
  if (r.declared(pos) > r.vertices_left) return r.fail("more than " + std::to_string(kMaxVertices) + " vertices");
  // Charged for every primitive, even when several share one accessor, since each gets its own
  // copy of the vertices.
  r.vertices_left -= r.declared(pos);
  std::vector<float> f;
  if (!r.floats(pos, 3, f)) return false;
  const size_t n = f.size() / 3;
  out.vertices.assign(n, ModelVertex{});
  for (size_t i = 0; i < n; ++i) {
    Vec3 p = flip(Vec3{f[i * 3], f[i * 3 + 1], f[i * 3 + 2]});
    ModelVertex& v = out.vertices[i];
    v.position[0] = p.x, v.position[1] = p.y, v.position[2] = p.z;
    out.bounds.add(p);
  }
  // Reads one optional attribute into the vertices. An absent one is a success and leaves the
  // ModelVertex defaults. It reuses f, so the positions in it are gone after the first attribute
  // read; n was taken before that.
  auto per_vertex = [&](const char* name, int comps, bool norm, auto&& apply) -> bool {
    const int a = attribute(src, name);
    if (a < 0) return true;
    if (!r.floats(a, comps, f, norm)) return false;
    if (f.size() / static_cast<size_t>(comps) != n)
      return r.fail(std::string(name) + " has another count than POSITION");
    for (size_t i = 0; i < n; ++i) apply(out.vertices[i], &f[i * static_cast<size_t>(comps)]);
    return true;
  };
  bool has_normals = attribute(src, "NORMAL") >= 0;
  if (!per_vertex("NORMAL", 3, false,
                  [](ModelVertex& v, const float* x) { v.normal[0] = -x[0], v.normal[1] = x[1], v.normal[2] = x[2]; }))
    return false;
  if (!per_vertex("TEXCOORD_0", 2, false, [](ModelVertex& v, const float* x) { v.uv[0] = x[0], v.uv[1] = x[1]; }))
    return false;
  if (!per_vertex("TANGENT", 4, false, [](ModelVertex& v, const float* x) {
        // Mirroring flips the bitangent too.
        v.tangent[0] = -x[0], v.tangent[1] = x[1], v.tangent[2] = x[2], v.tangent[3] = x[3] < 0 ? 1.0f : -1.0f;
      }))
    return false;
  out.has_tangents = attribute(src, "TANGENT") >= 0;
  // The accessor's type is looked at below before locate() has seen the index, so the index has to
  // be checked here.
  const int color = attribute(src, "COLOR_0");
  if (color >= 0 && static_cast<size_t>(color) >= r.gltf.accessors.size())
    return r.fail("COLOR_0: accessor " + std::to_string(color) + " does not exist");
  if (color >= 0) {
    // Three components mean RGB without alpha. Reading them as four would fill the missing one
    // with 0 and make the mesh transparent; with comps = 3 the lambda sets alpha to 1, stored as
    // 255.
    const int comps =
        tinygltf::GetNumComponentsInType(static_cast<uint32_t>(r.gltf.accessors[static_cast<size_t>(color)].type)) == 3
            ? 3
            : 4;
    if (!per_vertex("COLOR_0", comps, true, [comps](ModelVertex& v, const float* x) {
          for (int k = 0; k < 4; ++k)
            v.color[k] = static_cast<uint8_t>(std::lround(clamp01(k < comps ? x[k] : 1.0f) * 255.0f));
        }))
      return false;
    out.has_colors = true;
  }
  // Joints or weights alone cannot pose a vertex, so the primitive counts as skinned only with
  // both.
  if (attribute(src, "JOINTS_0") >= 0 && attribute(src, "WEIGHTS_0") >= 0) {
    if (!per_vertex("JOINTS_0", 4, false, [](ModelVertex& v, const float* x) {
          for (int k = 0; k < 4; ++k)
            v.joints[k] = std::isfinite(x[k]) ? static_cast<uint16_t>(std::clamp(x[k], 0.0f, 65535.0f)) : 0;
        }))
      return false;
    if (!per_vertex("WEIGHTS_0", 4, true, [](ModelVertex& v, const float* x) {
          // Scaled to add up to 1: four weights of 0.5 sum to 2 and become 0.25 each. If the sum
          // is not above zero, the first joint takes the whole vertex, which avoids a division by
          // zero.
          float sum = x[0] + x[1] + x[2] + x[3];
          for (int k = 0; k < 4; ++k) v.weights[k] = sum > 0 ? x[k] / sum : (k == 0 ? 1.0f : 0.0f);
        }))
      return false;
    out.skinned = true;
  }

  if (src.indices >= 0) {
    if (!r.indices(src.indices, out.indices)) return false;
  } else {
    // Without an index accessor the vertices are drawn in order, three to a triangle. The made-up
    // indices 0, 1, 2, ... use the same budget as stored ones.
    if (n > r.indices_left) return r.fail("more than " + std::to_string(kMaxIndices) + " indices");
    r.indices_left -= n;
    out.indices.resize(n);
    for (size_t i = 0; i < n; ++i) out.indices[i] = static_cast<uint32_t>(i);
  }
  // Has to come before fill_normals and fill_tangents, which use the indices to reach into the
  // vertex array without checking them.
  for (uint32_t i : out.indices)
    if (i >= n) return r.fail("a primitive indexes past its vertices");
  // Drops a trailing incomplete triangle: 8 indices become 6.
  out.indices.resize(out.indices.size() / 3 * 3);
  // Mirrored triangles wind the other way; swap two corners so they face out again.
  for (size_t i = 0; i + 2 < out.indices.size(); i += 3) std::swap(out.indices[i + 1], out.indices[i + 2]);
  if (!has_normals) fill_normals(out);
  if (needs_tangents && !out.has_tangents) fill_tangents(out);
  out.material = src.material;
  return true;
}

// [SECTION] Materials and textures ------------------------------------------------------------

ModelMaterial read_material(const tinygltf::Material& m) {
  ModelMaterial out;
  out.name = m.name;
  const auto& pbr = m.pbrMetallicRoughness;
  // tinygltf holds factors as doubles in a vector. One of another length is ignored, so the
  // default white stays.
  if (pbr.baseColorFactor.size() == 4)
    out.base_color = {static_cast<float>(pbr.baseColorFactor[0]), static_cast<float>(pbr.baseColorFactor[1]),
                      static_cast<float>(pbr.baseColorFactor[2]), static_cast<float>(pbr.baseColorFactor[3])};
  out.metallic = static_cast<float>(pbr.metallicFactor);
  out.roughness = static_cast<float>(pbr.roughnessFactor);
  // Texture indices are copied as the file gives them; load_model_data resets those past the end
  // of the texture list to -1.
  out.base_color_texture = pbr.baseColorTexture.index;
  out.metallic_roughness_texture = pbr.metallicRoughnessTexture.index;
  out.normal_texture = m.normalTexture.index;
  out.normal_scale = static_cast<float>(m.normalTexture.scale);
  out.occlusion_texture = m.occlusionTexture.index;
  out.occlusion_strength = static_cast<float>(m.occlusionTexture.strength);
  out.emissive_texture = m.emissiveTexture.index;
  // The factor stays 1 unless the extension gives a number, and is multiplied in here so that
  // ModelMaterial needs no field for it.
  float strength = 1;
  if (auto it = m.extensions.find("KHR_materials_emissive_strength"); it != m.extensions.end()) {
    const tinygltf::Value& s = it->second.Get("emissiveStrength");
    if (s.IsNumber()) strength = static_cast<float>(s.GetNumberAsDouble());
  }
  if (m.emissiveFactor.size() == 3)
    out.emissive = Vec3{static_cast<float>(m.emissiveFactor[0]), static_cast<float>(m.emissiveFactor[1]),
                        static_cast<float>(m.emissiveFactor[2])} *
                   strength;
  out.alpha_mode = m.alphaMode == "BLEND"  ? AlphaMode::Blend
                   : m.alphaMode == "MASK" ? AlphaMode::Mask
                                           : AlphaMode::Opaque;
  out.alpha_cutoff = static_cast<float>(m.alphaCutoff);
  out.double_sided = m.doubleSided;
  return out;
}

// tinygltf hands over an image in a buffer view without checking the view against its buffer;
// `model` is the file being read, whose views and buffers come before its images.
bool keep_encoded(tinygltf::Image* image, const int index, std::string* err, std::string*, int, int,
                  const unsigned char* bytes, int size, void* model) {
  // For an image in a buffer view, the pointer and size passed in are replaced by ones worked out
  // from the checked view. Other images use them as passed.
  if (image->bufferView >= 0) {
    const auto& gltf = *static_cast<const tinygltf::Model*>(model);
    const tinygltf::BufferView& v = gltf.bufferViews[static_cast<size_t>(image->bufferView)];
    const std::vector<unsigned char>& data = gltf.buffers[static_cast<size_t>(v.buffer)].data;
    // The last test is there because the size is held in an int; a longer view would turn negative
    // in the cast.
    if (v.byteOffset > data.size() || v.byteLength > data.size() - v.byteOffset ||
        v.byteLength > static_cast<size_t>(INT_MAX)) {
      if (err) *err += "image " + std::to_string(index) + ": its buffer view reaches past its buffer";
      return false;
    }
    bytes = data.data() + v.byteOffset;
    size = static_cast<int>(v.byteLength);
  }
  // Copies the encoded bytes, since the buffers go away with the parsed file. A negative size
  // gives an empty image.
  image->image.assign(bytes, bytes + std::max(size, 0));
  return true;
}

// [SECTION] Animation -------------------------------------------------------------------------

bool read_clip(Reader& r, const tinygltf::Animation& a, size_t index, AnimationClip& out) {
  // Unnamed clips are named after their position in the file, so the third one is "clip2" and
  // find_clip can still reach it.
  out.name = a.name.empty() ? "clip" + std::to_string(index) : a.name;
  // Each channel gets its own copy of its sampler's keys, and channels that share a sampler are
  // charged for it separately.
  for (const tinygltf::AnimationChannel& ch : a.channels) {
    AnimationChannel c;
    if (ch.target_path == "translation")
      c.path = ChannelPath::Translation;
    else if (ch.target_path == "rotation")
      c.path = ChannelPath::Rotation;
    else if (ch.target_path == "scale")
      c.path = ChannelPath::Scale;
    else
      continue;  // morph weights: not drawn
    if (ch.sampler < 0 || static_cast<size_t>(ch.sampler) >= a.samplers.size())
      return r.fail("clip \"" + out.name + "\": a channel without a sampler");
    const tinygltf::AnimationSampler& s = a.samplers[static_cast<size_t>(ch.sampler)];
    c.node = ch.target_node;
    c.interpolation = s.interpolation == "STEP"          ? Interpolation::Step
                      : s.interpolation == "CUBICSPLINE" ? Interpolation::CubicSpline
                                                         : Interpolation::Linear;
    const size_t keys = r.declared(s.input), values = r.declared(s.output);
    // The two single tests come first so that the product and sum cannot overflow: at most 2^22
    // keys and 2^22 values reach the multiplication.
    if (keys > kMaxClipValues || values > kMaxClipValues ||
        keys + values * static_cast<size_t>(c.width()) > r.clip_values_left)
      return r.fail("clip \"" + out.name + "\": more than " + std::to_string(kMaxClipValues) + " key values");
    r.clip_values_left -= keys + values * static_cast<size_t>(c.width());
    // Values are read as normalized whatever the accessor says, which changes integer ones only;
    // float translations and scales come through as they are.
    if (!r.floats(s.input, 1, c.times) || !r.floats(s.output, c.width(), c.values, true)) {
      r.error = "clip \"" + out.name + "\": " + r.error;
      return false;
    }
    // A cubic key stores an in-tangent, a value and an out-tangent. Ten such keys on a channel
    // three floats wide need 10 * 9 = 90 floats; linear or step keys need 30.
    const size_t per_key = static_cast<size_t>(c.width()) * (c.interpolation == Interpolation::CubicSpline ? 3 : 1);
    if (c.times.empty() || c.values.size() < c.times.size() * per_key)
      return r.fail("clip \"" + out.name + "\": fewer values than keys");
    // Sampling searches the key times: a NaN or a step back would send it past their end.
    for (size_t k = 0; k < c.times.size(); ++k) {
      if (!std::isfinite(c.times[k])) return r.fail("clip \"" + out.name + "\": a key time is not a number");
      if (k > 0 && c.times[k] < c.times[k - 1])
        return r.fail("clip \"" + out.name + "\": key times go backwards at key " + std::to_string(k));
    }
    // Walks value by value, not key by key, so the tangents of cubic keys are mirrored along with
    // the values. They are differences in the same axes, so the same signs apply. Scale needs no
    // change.
    for (size_t k = 0; k < c.values.size(); k += static_cast<size_t>(c.width())) {
      float* v = &c.values[k];
      if (c.path == ChannelPath::Translation) v[0] = -v[0];
      if (c.path == ChannelPath::Rotation) v[1] = -v[1], v[2] = -v[2];
    }
    // The clip lasts as long as its longest channel; the last key is the latest because the times
    // were just checked to be in order.
    out.duration = std::max(out.duration, c.times.back());
    // Comes after the mirroring, so it sees the keys in the engine's axes.
    c.settle();
    out.channels.push_back(std::move(c));
  }
  return true;
}

}  // namespace

// Reads the whole file and passes it on. `path` is where the file is, while `name` is only what
// the model records as its file.
std::shared_ptr<Model> load_model_file(const std::string& path, const std::string& name, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "file not found (" + path + ")";
    return nullptr;
  }
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Decided by the ending alone, in lower case; any other path is read as JSON text.
  const bool binary = path.size() >= 4 && path.compare(path.size() - 4, 4, ".glb") == 0;
  const size_t slash = path.find_last_of('/');
  // The folder against which tinygltf resolves buffers and images stored beside the file; a bare
  // file name means the current one.
  const std::string base_dir = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
  return load_model_data(bytes.data(), bytes.size(), binary, base_dir, name, error);
}

// Parses, then converts in dependency order: materials and textures before meshes, which need to
// know about normal maps; nodes before skins and clips, which refer to them by index. Any failure
// returns null with `error` set, so a half-built model never gets out.
std::shared_ptr<Model> load_model_data(const unsigned char* bytes, size_t size, bool binary,
                                       const std::string& base_dir, const std::string& name, std::string& error) {
  tinygltf::TinyGLTF loader;
  tinygltf::Model gltf;
  // Set before parsing, because the callback runs during it and looks up buffer views in this same
  // model.
  loader.SetImageLoader(keep_encoded, &gltf);
  std::string err, warn;
  // tinygltf takes the length as an unsigned int, so a larger size would be cut short without
  // notice by the cast below.
  if (size > UINT_MAX) {
    error = "not a glTF file the engine reads: larger than 4 GB";
    return nullptr;
  }
  const auto length = static_cast<unsigned int>(size);
  // tinygltf 2.7 counts the BIN chunk's own 8-byte header as buffer data, so a buffer declared up
  // to 8 bytes longer than its chunk is read past the end of the file: it reads from a copy with
  // that much zero padding instead.
  std::vector<unsigned char> padded_glb;
  // `length` stays the real size: the padding is there to be read over, not to count as content.
  if (binary) {
    padded_glb.assign(bytes, bytes + size);
    padded_glb.resize(size + 8, 0);
  }
  bool ok =
      binary ? loader.LoadBinaryFromMemory(&gltf, &err, &warn, padded_glb.data(), length, base_dir)
             : loader.LoadASCIIFromString(&gltf, &err, &warn, reinterpret_cast<const char*>(bytes), length, base_dir);
  if (!ok) {
    while (!err.empty() && (err.back() == '\n' || err.back() == ' ')) err.pop_back();
    // Parser errors can span several lines; they are joined so the reason fits into a one-line
    // message.
    std::replace(err.begin(), err.end(), '\n', ' ');
    error = "not a glTF file the engine reads: " + (err.empty() ? std::string("unknown error") : err);
    return nullptr;
  }

  auto model = std::make_shared<Model>();
  model->file = name;
  // It writes straight into the caller's `error`, which is why the failure paths below can put the
  // mesh or skin name in front of it.
  Reader r{gltf, error};

  for (const tinygltf::Material& m : gltf.materials) model->materials.push_back(read_material(m));
  size_t texture_bytes_left = kMaxTextureBytes;
  // Every glTF texture gets an entry, even one without an image, so the texture indices in the
  // materials stay right.
  for (size_t i = 0; i < gltf.textures.size(); ++i) {
    const tinygltf::Texture& t = gltf.textures[i];
    ModelTexture mt;
    if (t.source >= 0 && static_cast<size_t>(t.source) < gltf.images.size()) {
      const tinygltf::Image& img = gltf.images[static_cast<size_t>(t.source)];
      mt.name = !img.name.empty() ? img.name : !t.name.empty() ? t.name : std::to_string(i);
      // A small file can declare a huge picture: the renderer would decode all of it in a frame.
      uint64_t w = 0, h = 0;
      if (!img.image.empty() && image_declared_size(img.image, w, h) && (w > kMaxTextureSide || h > kMaxTextureSide)) {
        error = "texture \"" + mt.name + "\" is too large: " + std::to_string(w) + " x " + std::to_string(h) +
                " (the limit is " + std::to_string(kMaxTextureSide) + " x " + std::to_string(kMaxTextureSide) + ")";
        return nullptr;
      }
      // Two textures that share an image each keep a copy of its bytes and are both charged for
      // it.
      if (img.image.size() > texture_bytes_left) {
        error = "texture \"" + mt.name + "\": the textures hold more than " + std::to_string(kMaxTextureBytes >> 20) +
                " MB";
        return nullptr;
      }
      texture_bytes_left -= img.image.size();
      mt.encoded = img.image;
      mt.mime_type = img.mimeType;
    } else {
      mt.name = t.name.empty() ? std::to_string(i) : t.name;
    }
    if (t.sampler >= 0 && static_cast<size_t>(t.sampler) < gltf.samplers.size()) {
      const tinygltf::Sampler& s = gltf.samplers[static_cast<size_t>(t.sampler)];
      mt.wrap_s = s.wrapS, mt.wrap_t = s.wrapT;
      // tinygltf gives -1 for a filter the file does not set; ModelTexture uses 0 for that.
      mt.mag_filter = std::max(s.magFilter, 0), mt.min_filter = std::max(s.minFilter, 0);
    }
    model->textures.push_back(std::move(mt));
  }
  auto valid_texture = [&](int& t) {
    if (t >= static_cast<int>(model->textures.size())) t = -1;
  };
  // Must run before the meshes are read: a normal texture reset to -1 here no longer makes
  // read_primitive work out tangents.
  for (ModelMaterial& m : model->materials) {
    for (int* t : {&m.base_color_texture, &m.metallic_roughness_texture, &m.normal_texture, &m.occlusion_texture,
                   &m.emissive_texture})
      valid_texture(*t);
  }

  for (const tinygltf::Mesh& m : gltf.meshes) {
    ModelMesh mesh;
    mesh.name = m.name;
    for (const tinygltf::Primitive& p : m.primitives) {
      // A mode of -1 is taken as triangles, glTF's default.
      if (p.mode != -1 && p.mode != TINYGLTF_MODE_TRIANGLES) continue;  // points and lines are not drawn
      const bool normal_mapped = p.material >= 0 && static_cast<size_t>(p.material) < model->materials.size() &&
                                 model->materials[static_cast<size_t>(p.material)].normal_texture >= 0;
      ModelPrimitive mp;
      if (!read_primitive(r, p, mp, normal_mapped)) {
        error = "mesh \"" + m.name + "\": " + error;
        return nullptr;
      }
      // A material index past the end becomes -1, the plain default, so the mesh is still drawn.
      if (mp.material >= static_cast<int>(model->materials.size())) mp.material = -1;
      mesh.primitives.push_back(std::move(mp));
    }
    // Kept even if all its primitives were skipped, because nodes refer to meshes by position.
    model->meshes.push_back(std::move(mesh));
  }

  const int node_count = static_cast<int>(gltf.nodes.size());
  model->nodes.resize(gltf.nodes.size());
  for (size_t i = 0; i < gltf.nodes.size(); ++i) {
    const tinygltf::Node& n = gltf.nodes[i];
    ModelNode& out = model->nodes[i];
    out.name = n.name;
    if (n.matrix.size() == 16) {
      Mat4 m;
      for (int k = 0; k < 16; ++k) m.m[k] = static_cast<float>(n.matrix[static_cast<size_t>(k)]);
      m = flip(m);
      // Decompose a TRS matrix: columns carry the scaled axes.
      Vec3 cx{m.m[0], m.m[1], m.m[2]}, cy{m.m[4], m.m[5], m.m[6]}, cz{m.m[8], m.m[9], m.m[10]};
      out.rest.translation = m.translation_part();
      out.rest.scale = {cx.length(), cy.length(), cz.length()};
      // Lengths lose the sign. A negative determinant means the matrix mirrors, and the mirror is
      // put on x whichever axis the file meant: a scale of (2, 3, -4) becomes (-2, 3, 4) with a
      // rotation that makes up the difference.
      if (dot(cross(cx, cy), cz) < 0) out.rest.scale.x = -out.rest.scale.x;
      // Dividing by the signed scale turns a mirrored x axis back, so the axes form a proper
      // rotation. A zero scale divides by 1 to avoid a NaN.
      Vec3 ax = cx / (out.rest.scale.x != 0 ? out.rest.scale.x : 1),
           az = cz / (out.rest.scale.z != 0 ? out.rest.scale.z : 1);
      // The up axis is rebuilt from z and x, so any shear in the matrix is lost.
      out.rest.rotation = Quat::look_rotation(az, cross(az, ax));
    } else {
      if (n.translation.size() == 3)
        out.rest.translation = flip(Vec3{static_cast<float>(n.translation[0]), static_cast<float>(n.translation[1]),
                                         static_cast<float>(n.translation[2])});
      if (n.rotation.size() == 4)
        out.rest.rotation = flip(Quat{static_cast<float>(n.rotation[0]), static_cast<float>(n.rotation[1]),
                                      static_cast<float>(n.rotation[2]), static_cast<float>(n.rotation[3])})
                                .normalized();
      // Scale is not mirrored: a scale along the axes is the same on both sides of the mirror.
      if (n.scale.size() == 3)
        out.rest.scale = {static_cast<float>(n.scale[0]), static_cast<float>(n.scale[1]),
                          static_cast<float>(n.scale[2])};
    }
    // A reference past the end becomes -1, so the node stays as a transform and its children keep
    // their place.
    out.mesh = n.mesh < static_cast<int>(model->meshes.size()) ? n.mesh : -1;
    out.skin = n.skin < static_cast<int>(gltf.skins.size()) ? n.skin : -1;
    for (int c : n.children) {
      // Unlike a bad mesh or skin, a bad child fails the load; a node listing itself counts as one
      // too.
      if (c < 0 || c >= node_count || c == static_cast<int>(i)) {
        error = "node \"" + n.name + "\" has a child that does not exist";
        return nullptr;
      }
      out.children.push_back(c);
    }
  }
  // glTF stores only children, so parents are derived here. A node listed twice, even by the same
  // parent, is refused. A longer loop, such as two nodes naming each other, still gets through,
  // which is why subtree() and globals_of guard against cycles.
  for (size_t i = 0; i < model->nodes.size(); ++i)
    for (int c : model->nodes[i].children) {
      if (model->nodes[static_cast<size_t>(c)].parent >= 0) {
        error = "node \"" + model->nodes[static_cast<size_t>(c)].name + "\" has two parents";
        return nullptr;
      }
      model->nodes[static_cast<size_t>(c)].parent = static_cast<int>(i);
    }

  // Without a default scene the first one is used. A file with no such scene gets every node
  // without a parent as a root, so it still shows something.
  const int scene = gltf.defaultScene >= 0 ? gltf.defaultScene : 0;
  if (static_cast<size_t>(scene) < gltf.scenes.size()) {
    for (int n : gltf.scenes[static_cast<size_t>(scene)].nodes)
      if (n >= 0 && n < node_count) model->roots.push_back(n);
  } else {
    for (int i = 0; i < node_count; ++i)
      if (model->nodes[static_cast<size_t>(i)].parent < 0) model->roots.push_back(i);
  }

  for (const tinygltf::Skin& s : gltf.skins) {
    ModelSkin skin;
    skin.name = s.name;
    // A bad joint fails the load and is not skipped: vertices refer to joints by position, and
    // leaving one out would shift all those after it.
    for (int j : s.joints) {
      if (j < 0 || j >= node_count) {
        error = "skin \"" + s.name + "\" names a joint that does not exist";
        return nullptr;
      }
      skin.joints.push_back(j);
    }
    if (s.inverseBindMatrices >= 0) {
      std::vector<float> f;
      if (!r.floats(s.inverseBindMatrices, 16, f)) {
        error = "skin \"" + s.name + "\": " + error;
        return nullptr;
      }
      for (size_t k = 0; k + 16 <= f.size(); k += 16) {
        Mat4 m;
        std::copy(f.begin() + static_cast<long>(k), f.begin() + static_cast<long>(k) + 16, m.m);
        skin.inverse_bind.push_back(flip(m));
      }
    }
    // Makes the list match the joints one to one: surplus matrices are dropped and missing ones
    // become default matrices, also when the skin gives none.
    skin.inverse_bind.resize(skin.joints.size());
    model->skins.push_back(std::move(skin));
  }
  for (ModelMesh& m : model->meshes)
    for (ModelPrimitive& p : m.primitives) {
      if (!p.skinned) continue;
      for (ModelVertex& v : p.vertices)
        for (int k = 0; k < 4; ++k)
          if (v.weights[k] > 0 && v.joints[k] >= 1024) v.weights[k] = 0;  // no skin has that many joints
    }

  for (size_t i = 0; i < gltf.animations.size(); ++i) {
    AnimationClip clip;
    // The message needs no prefix here, as read_clip already names the clip.
    if (!read_clip(r, gltf.animations[i], i, clip)) return nullptr;
    // The channel is kept but tied to no node; finish() leaves negative nodes out of its per-node
    // lists.
    for (auto& c : clip.channels)
      if (c.node >= node_count) c.node = -1;
    model->clips.push_back(std::move(clip));
  }
  // Has to be last: it uses the parents, the rest poses and the final channel nodes set above.
  model->finish();
  return model;
}

}  // namespace platform
