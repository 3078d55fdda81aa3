// GPU copies of the engine's models: one vertex array per primitive, and textures decoded and
// uploaded with mipmaps the first time a material uses them (colour textures as sRGB, data
// textures as linear). A model's copy goes once no object holds the model any more.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/render/gl_api.h"
#include "platform/assets/model.h"

namespace render {

struct GpuPrimitive {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei count = 0;
  GLenum index_type = GL_UNSIGNED_INT;
};

class GpuModels {
 public:
  struct Entry {
    std::weak_ptr<const platform::Model> model;
    std::vector<std::vector<GpuPrimitive>> meshes;    // [mesh][primitive]
    std::map<std::pair<int, bool>, GLuint> textures;  // (texture index, sRGB)
  };

  GpuModels() = default;
  ~GpuModels();
  GpuModels(const GpuModels&) = delete;
  GpuModels& operator=(const GpuModels&) = delete;

  Entry& get(const std::shared_ptr<const platform::Model>& model);
  // 0 when the texture is missing or does not decode (the material then draws without it).
  GLuint texture(Entry& entry, const platform::Model& model, int index, bool srgb);
  // A PNG or JPEG file (override textures, particle sprites); 0 when it does not decode.
  GLuint file_texture(const std::string& path, bool srgb);
  // Drops the copies of models nothing holds; call now and then.
  void collect();
  // Bytes uploaded for vertices, indices and textures, for the stats overlay.
  size_t bytes() const { return bytes_; }

 private:
  std::unordered_map<const platform::Model*, Entry> entries_;
  std::map<std::pair<std::string, bool>, GLuint> files_;
  size_t bytes_ = 0;
};

// Uploads RGBA8 pixels (top row first) as a mipmapped texture.
GLuint upload_texture(const uint8_t* rgba, int width, int height, bool srgb, GLint wrap_s = GL_REPEAT,
                      GLint wrap_t = GL_REPEAT);

}  // namespace render
