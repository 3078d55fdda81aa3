// Sprite textures; see texture_cache.h.
#include "app/render/texture_cache.h"

namespace render {

TextureCache::~TextureCache() {
  for (auto& [key, e] : entries_) glDeleteTextures(1, &e.id);
}

GLuint TextureCache::texture(const platform::Sprite& sprite) {
  const platform::Bitmap* bitmap = sprite.image.get();
  if (!bitmap || bitmap->empty() || bitmap->rgba.size() < static_cast<size_t>(bitmap->width) * bitmap->height * 4)
    return 0;
  auto it = entries_.find(bitmap);
  // The address may be reused by newer pixels once the old ones are freed.
  if (it != entries_.end() && !it->second.pixels.expired()) return it->second.id;
  if (it != entries_.end()) {
    glDeleteTextures(1, &it->second.id);
    entries_.erase(it);
  }
  Entry e;
  e.pixels = sprite.image;
  glGenTextures(1, &e.id);
  glBindTexture(GL_TEXTURE_2D, e.id);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Rows go up top row first, so texture v = 0 is the top of the picture, as ImGui draws it.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, bitmap->width, bitmap->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               bitmap->rgba.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  entries_[bitmap] = e;
  return e.id;
}

void TextureCache::collect() {
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->second.pixels.expired()) {
      glDeleteTextures(1, &it->second.id);
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace render
