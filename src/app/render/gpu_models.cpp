// Model uploads; see gpu_models.h.
#include "app/render/gpu_models.h"

#include <cstddef>
#include <fstream>
#include <iterator>

#include "app/render/shaders.h"

// The decoder itself is built once, in the platform's device service.
#include <stb/stb_image.h>

namespace render {
namespace {

using platform::ModelVertex;

// Keeps GPU copies of models, found by the model's address, and of image files, found by path.
// get() uploads all of a model's geometry at once, while texture() and file_texture() decode an
// image on first request and remember the result, failures included. Each entry holds its model
// weakly, so the cache keeps no model alive; collect() and get() free entries whose model has
// gone. GL names are freed by hand through the release() functions, so the GL context must be
// current for every call and for the destructor.
void release(GpuPrimitive& p) {
  if (p.vao) glDeleteVertexArrays(1, &p.vao);
  if (p.vbo) glDeleteBuffers(1, &p.vbo);
  if (p.ibo) glDeleteBuffers(1, &p.ibo);
  p = {};
}

void release(GpuModels::Entry& e) {
  for (auto& mesh : e.meshes)
    for (GpuPrimitive& p : mesh) release(p);
  for (auto& [k, id] : e.textures) glDeleteTextures(1, &id);
  e.meshes.clear();
  e.textures.clear();
}

GpuPrimitive upload(const platform::ModelPrimitive& src, size_t& bytes) {
  GpuPrimitive p;
  // An empty primitive keeps its place with count 0 and no GL objects, so indices still match the
  // model's own lists.
  if (src.vertices.empty() || src.indices.empty()) return p;
  glGenVertexArrays(1, &p.vao);
  glBindVertexArray(p.vao);
  glGenBuffers(1, &p.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, p.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(src.vertices.size() * sizeof(ModelVertex)), src.vertices.data(),
               GL_STATIC_DRAW);
  bytes += src.vertices.size() * sizeof(ModelVertex);
  auto attr = [](GLuint slot, GLint n, GLenum type, GLboolean norm, size_t offset) {
    glEnableVertexAttribArray(slot);
    // This records the buffer now bound to GL_ARRAY_BUFFER, so the vertex buffer must be bound
    // before any attribute is set.
    glVertexAttribPointer(slot, n, type, norm, sizeof(ModelVertex), reinterpret_cast<void*>(offset));
  };
  attr(kAttrPosition, 3, GL_FLOAT, GL_FALSE, offsetof(ModelVertex, position));
  attr(kAttrNormal, 3, GL_FLOAT, GL_FALSE, offsetof(ModelVertex, normal));
  attr(kAttrUv, 2, GL_FLOAT, GL_FALSE, offsetof(ModelVertex, uv));
  attr(kAttrTangent, 4, GL_FLOAT, GL_FALSE, offsetof(ModelVertex, tangent));
  // Normalised: a byte of 255 reaches the shader as 1.0.
  attr(kAttrColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(ModelVertex, color));
  if (src.skinned) {
    // Joint numbers arrive in the shader as floats, since this call converts integers; the shader
    // input has to be a float vector.
    attr(kAttrJoints, 4, GL_UNSIGNED_SHORT, GL_FALSE, offsetof(ModelVertex, joints));
    attr(kAttrWeights, 4, GL_FLOAT, GL_FALSE, offsetof(ModelVertex, weights));
  }
  glGenBuffers(1, &p.ibo);
  // The index buffer binding is part of the vertex array, so it must happen while p.vao is bound.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, p.ibo);
  // Most primitives fit 16-bit indices, which halves their size.
  if (src.vertices.size() <= 65535) {
    // With 65535 vertices the highest index is 65534, which leaves 65535, the 16-bit primitive
    // restart value, unused.
    std::vector<uint16_t> small(src.indices.begin(), src.indices.end());
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(small.size() * 2), small.data(), GL_STATIC_DRAW);
    p.index_type = GL_UNSIGNED_SHORT;
    bytes += small.size() * 2;
  } else {
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(src.indices.size() * 4), src.indices.data(),
                 GL_STATIC_DRAW);
    p.index_type = GL_UNSIGNED_INT;
    bytes += src.indices.size() * 4;
  }
  // Unbound so that a later index buffer binding does not change this vertex array.
  glBindVertexArray(0);
  p.count = static_cast<GLsizei>(src.indices.size());
  return p;
}

GLint wrap_mode(int gltf) {
  switch (gltf) {
    case 33071:
      return GL_CLAMP_TO_EDGE;
    case 33648:
      return GL_MIRRORED_REPEAT;
    default:
      return GL_REPEAT;
  }
}

GLuint decode_and_upload(const uint8_t* bytes, size_t size, bool srgb, GLint wrap_s, GLint wrap_t, size_t& total) {
  int w = 0, h = 0, n = 0;
  // Asks for four channels whatever the file holds, to match the RGBA upload; n only receives the
  // file's own count.
  stbi_uc* px = stbi_load_from_memory(bytes, static_cast<int>(size), &w, &h, &n, 4);
  if (!px) return 0;
  GLuint id = upload_texture(px, w, h, srgb, wrap_s, wrap_t);
  stbi_image_free(px);
  // Four bytes a pixel plus a third for the mip levels: 256x256 counts as 349525 bytes.
  total += static_cast<size_t>(w) * static_cast<size_t>(h) * 4 * 4 / 3;
  return id;
}

}  // namespace

GLuint upload_texture(const uint8_t* rgba, int width, int height, bool srgb, GLint wrap_s, GLint wrap_t) {
  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Rows go up top row first: texture v = 0 is the picture's top, as glTF's uv origin is.
  glTexImage2D(GL_TEXTURE_2D, 0, srgb ? GL_SRGB8_ALPHA8 : GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  glGenerateMipmap(GL_TEXTURE_2D);
  // The nearest mip level, filtered within it: half the lookups of trilinear, which a low-poly
  // scene's flat textures do not show.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap_s);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap_t);
  glBindTexture(GL_TEXTURE_2D, 0);
  return id;
}

GpuModels::~GpuModels() {
  for (auto& [k, e] : entries_) release(e);
  for (auto& [k, id] : files_)
    if (id) glDeleteTextures(1, &id);
}

// The model must not be null. The returned reference survives later insertions, but not the
// removal of its entry by collect() or by get().
GpuModels::Entry& GpuModels::get(const std::shared_ptr<const platform::Model>& model) {
  auto it = entries_.find(model.get());
  // The address may belong to a newer model once the old one is gone.
  if (it != entries_.end() && it->second.model.expired()) {
    // Entry has no destructor that frees GL objects, so they must be released before the erase.
    release(it->second);
    entries_.erase(it);
    it = entries_.end();
  }
  if (it != entries_.end()) return it->second;
  Entry e;
  e.model = model;
  for (const platform::ModelMesh& m : model->meshes) {
    e.meshes.emplace_back();
    for (const platform::ModelPrimitive& p : m.primitives) e.meshes.back().push_back(upload(p, bytes_));
  }
  return entries_[model.get()] = std::move(e);
}

GLuint GpuModels::texture(Entry& entry, const platform::Model& model, int index, bool srgb) {
  if (index < 0 || static_cast<size_t>(index) >= model.textures.size()) return 0;
  // sRGB is part of the key because it sets the texture's storage format: an image used both as
  // colour and as data is uploaded twice.
  auto key = std::make_pair(index, srgb);
  auto it = entry.textures.find(key);
  if (it != entry.textures.end()) return it->second;
  const platform::ModelTexture& t = model.textures[static_cast<size_t>(index)];
  GLuint id = t.encoded.empty() ? 0
                                : decode_and_upload(t.encoded.data(), t.encoded.size(), srgb, wrap_mode(t.wrap_s),
                                                    wrap_mode(t.wrap_t), bytes_);
  entry.textures[key] = id;  // a texture that fails is not decoded again every frame
  return id;
}

// Results stay until the destructor, so a file that was missing at first is not looked for again.
// collect() leaves these textures alone.
GLuint GpuModels::file_texture(const std::string& path, bool srgb) {
  auto key = std::make_pair(path, srgb);
  auto it = files_.find(key);
  if (it != files_.end()) return it->second;
  std::ifstream f(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  GLuint id = bytes.empty() ? 0 : decode_and_upload(bytes.data(), bytes.size(), srgb, GL_REPEAT, GL_REPEAT, bytes_);
  files_[key] = id;
  return id;
}

void GpuModels::collect() {
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->second.model.expired()) {
      release(it->second);
      // erase() returns the next entry, so only the other branch advances the iterator.
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace render
