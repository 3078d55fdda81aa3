// Work the first frames of a screen would otherwise stall on, done while a screen that waits
// anyway is up (the splash): each model file drawn once, off the player's sight, through the
// same renderer and so the same GL state as the game's frames. The software rasterizer compiles
// a program's machine code the first time a draw uses it in a given state, and the mipmaps of
// each colour space the first time a texture is uploaded; the models are loaded into the game's
// own model cache and their vertices and textures uploaded for good, and the UI's sprites decoded
// into the game's sprite cache and uploaded.
#pragma once
#include <string>
#include <vector>

namespace platform {
class Engine;
}

namespace render {

class SceneRenderer;
class TextureCache;

class WarmUp {
 public:
  // The model and texture files under the game's assets/models/ and its sprites.
  explicit WarmUp(platform::Engine& game);
  bool done() const { return next_ >= files_.size(); }
  // Draws the next file into framebuffer `fbo` (width x height), which the frame then draws over,
  // or decodes and uploads the next sprite.
  void step(SceneRenderer& renderer, TextureCache& sprites, int width, int height, unsigned fbo = 0);

 private:
  platform::Engine& game_;
  // .glb files, then .png files (drawn as a model's texture), then sprite names.
  std::vector<std::string> files_;
  size_t first_sprite_ = 0;
  size_t next_ = 0;
};

}  // namespace render
