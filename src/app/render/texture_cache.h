// GL textures for the UI's sprites, uploaded the first time a sprite is drawn and dropped once
// nothing holds its pixels any more.
#pragma once
#include <memory>
#include <unordered_map>

#include "app/render/gl_api.h"
#include "platform/services/device.h"

namespace render {

class TextureCache {
 public:
  TextureCache() = default;
  ~TextureCache();
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;

  // 0 when the sprite has no pixels.
  GLuint texture(const platform::Sprite& sprite);
  // Deletes the textures of pixels that are gone; call now and then (a scene change frees many).
  void collect();
  size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    std::weak_ptr<const platform::Bitmap> pixels;
    GLuint id = 0;
  };
  std::unordered_map<const platform::Bitmap*, Entry> entries_;
};

}  // namespace render
