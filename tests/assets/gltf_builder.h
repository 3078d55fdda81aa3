// Writes small glTF files for the tests with tinygltf: one buffer, accessors appended as typed
// arrays, nodes, meshes, a skin, clips and PNG textures. Coordinates are glTF's own (right-handed);
// the loader under test converts them.
#pragma once
#include <nlohmann/json.hpp>

#define TINYGLTF_NO_INCLUDE_JSON
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wpedantic"
#include <tiny_gltf.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace testing_gltf {

// Builds a glTF model in memory piece by piece and saves it as one binary file. Each adding call
// except clip returns the index of what it appended, and later calls take those indices, so the
// order is bottom up: accessors and textures, then materials and meshes, then nodes, and last the
// skins and clips that refer to nodes. All array and image bytes go through append into the single
// buffer 0. Indices are not checked here, and write_glb comes last.
class GltfBuilder {
 public:
  // Buffer 0 and scene 0 must exist from the start, since append and node index them directly.
  GltfBuilder() {
    model_.asset.version = "2.0";
    model_.asset.generator = "torvane tests";
    model_.buffers.emplace_back();
    model_.scenes.emplace_back();
    model_.defaultScene = 0;
  }

  // An accessor over `values` (count elements of `type`, e.g. TINYGLTF_TYPE_VEC3).
  int floats(const std::vector<float>& values, int type, bool with_bounds = false) {
    const int comps = tinygltf::GetNumComponentsInType(static_cast<uint32_t>(type));
    int view = append(values.data(), values.size() * sizeof(float));
    tinygltf::Accessor a;
    a.bufferView = view;
    a.componentType = TINYGLTF_COMPONENT_TYPE_FLOAT;
    // The count is in elements, not floats: six floats as VEC3 make 2. The values must fill whole
    // elements, because the division drops a remainder.
    a.count = values.size() / static_cast<size_t>(comps);
    a.type = type;
    // glTF requires min and max on POSITION accessors and on the key times of animations; clip
    // asks for them itself, while callers must do so for positions.
    if (with_bounds) {
      a.minValues.assign(static_cast<size_t>(comps), 1e30);
      a.maxValues.assign(static_cast<size_t>(comps), -1e30);
      for (size_t i = 0; i < values.size(); ++i) {
        // Values are interleaved, so the remainder picks the component: in VEC3 data, index 4 is
        // the y of the second element.
        size_t c = i % static_cast<size_t>(comps);
        a.minValues[c] = std::min(a.minValues[c], static_cast<double>(values[i]));
        a.maxValues[c] = std::max(a.maxValues[c], static_cast<double>(values[i]));
      }
    }
    model_.accessors.push_back(a);
    return static_cast<int>(model_.accessors.size() - 1);
  }
  // Takes unsigned shorts, as for triangle indices (SCALAR) or joint numbers (VEC4). It writes no
  // bounds.
  int ushorts(const std::vector<uint16_t>& values, int type) {
    const int comps = tinygltf::GetNumComponentsInType(static_cast<uint32_t>(type));
    int view = append(values.data(), values.size() * sizeof(uint16_t));
    tinygltf::Accessor a;
    a.bufferView = view;
    a.componentType = TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT;
    a.count = values.size() / static_cast<size_t>(comps);
    a.type = type;
    model_.accessors.push_back(a);
    return static_cast<int>(model_.accessors.size() - 1);
  }

  // A PNG image and a texture on it; returns the texture index.
  int texture(const std::string& name, const std::vector<unsigned char>& png) {
    tinygltf::Image img;
    img.name = name;
    img.mimeType = "image/png";
    // The PNG bytes sit in the shared buffer, still encoded, so the image needs no file of its
    // own.
    img.bufferView = append(png.data(), png.size());
    model_.images.push_back(img);
    tinygltf::Texture t;
    t.source = static_cast<int>(model_.images.size() - 1);
    model_.textures.push_back(t);
    return static_cast<int>(model_.textures.size() - 1);
  }

  // The base color is four factors, RGBA, and a texture index of -1 means no texture. Metallic is
  // set because glTF's default is 1, fully metal.
  int material(const std::string& name, std::vector<double> base_color, int base_texture = -1) {
    tinygltf::Material m;
    m.name = name;
    m.pbrMetallicRoughness.baseColorFactor = std::move(base_color);
    m.pbrMetallicRoughness.baseColorTexture.index = base_texture;
    m.pbrMetallicRoughness.metallicFactor = 0;
    m.pbrMetallicRoughness.roughnessFactor = 0.8;
    model_.materials.push_back(m);
    return static_cast<int>(model_.materials.size() - 1);
  }

  // One triangle list primitive; attributes by name ("POSITION" ...) to accessor.
  int mesh(const std::string& name, std::map<std::string, int> attributes, int indices, int material) {
    tinygltf::Primitive p;
    p.attributes = std::move(attributes);
    p.indices = indices;
    p.material = material;
    p.mode = TINYGLTF_MODE_TRIANGLES;
    tinygltf::Mesh m;
    m.name = name;
    m.primitives.push_back(p);
    model_.meshes.push_back(m);
    return static_cast<int>(model_.meshes.size() - 1);
  }

  // The parent must have been added already. Without one the node becomes a root of scene 0, so
  // each new node is linked in exactly one place.
  int node(const std::string& name, std::vector<double> translation = {}, int parent = -1) {
    tinygltf::Node n;
    n.name = name;
    n.translation = std::move(translation);
    model_.nodes.push_back(n);
    int i = static_cast<int>(model_.nodes.size() - 1);
    if (parent >= 0)
      model_.nodes[static_cast<size_t>(parent)].children.push_back(i);
    else
      model_.scenes[0].nodes.push_back(i);
    return i;
  }
  // The reference points into a vector, so the next call of node may leave it dangling.
  tinygltf::Node& node_at(int i) { return model_.nodes[static_cast<size_t>(i)]; }

  // The matrices hold 16 floats per joint, column by column, in the same order as the joints: two
  // joints need 32 floats.
  int skin(const std::string& name, std::vector<int> joints, const std::vector<float>& inverse_bind) {
    tinygltf::Skin s;
    s.name = name;
    s.joints = std::move(joints);
    s.inverseBindMatrices = floats(inverse_bind, TINYGLTF_TYPE_MAT4);
    model_.skins.push_back(s);
    return static_cast<int>(model_.skins.size() - 1);
  }

  // A clip of one channel: `path` is "translation", "rotation" or "scale".
  void clip(const std::string& name, int node, const std::string& path, const std::vector<float>& times,
            const std::vector<float>& values, const std::string& interpolation = "LINEAR") {
    tinygltf::Animation a;
    a.name = name;
    tinygltf::AnimationSampler s;
    s.input = floats(times, TINYGLTF_TYPE_SCALAR, true);
    // A rotation key is a quaternion of four floats, x y z w; the other paths take three. With
    // LINEAR, two keys of a rotation need 8 values, while CUBICSPLINE needs three elements per
    // key.
    s.output = floats(values, path == "rotation" ? TINYGLTF_TYPE_VEC4 : TINYGLTF_TYPE_VEC3);
    s.interpolation = interpolation;
    a.samplers.push_back(s);
    tinygltf::AnimationChannel c;
    c.sampler = 0;
    c.target_node = node;
    c.target_path = path;
    a.channels.push_back(c);
    model_.animations.push_back(a);
  }

  bool write_glb(const std::string& path) {
    tinygltf::TinyGLTF writer;
    // The flags embed the images and the buffer, turn off pretty printing and choose the binary
    // form. The result is false if writing fails.
    return writer.WriteGltfSceneToFile(&model_, path, true, true, false, true);
  }
  // Gives direct access for settings the helpers do not cover.
  tinygltf::Model& model() { return model_; }

 private:
  // Pads to a multiple of 4 first, as float accessors must start on one. After three shorts (6
  // bytes) the next view starts at 8, and the padding belongs to no view.
  int append(const void* data, size_t bytes) {
    auto& buf = model_.buffers[0].data;
    while (buf.size() % 4) buf.push_back(0);
    tinygltf::BufferView v;
    v.buffer = 0;
    v.byteOffset = buf.size();
    v.byteLength = bytes;
    const auto* p = static_cast<const unsigned char*>(data);
    buf.insert(buf.end(), p, p + bytes);
    model_.bufferViews.push_back(v);
    return static_cast<int>(model_.bufferViews.size() - 1);
  }
  tinygltf::Model model_;
};

}  // namespace testing_gltf
