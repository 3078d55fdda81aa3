// Work the first frames of a screen would otherwise stall on, done while a screen that waits
// anyway is up (the splash): each model file drawn once, off the player's sight, through the
// same renderer and so the same GL state as the game's frames, opaque and see-through (as a
// blocker between the camera and the player fades); each image under models/ as the particles'
// texture, blended and added; the primitive shapes, lit, translucent and glowing. The software rasterizer compiles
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
  bool done() const { return next_ >= items_.size(); }
  // Draws the next file into framebuffer `fbo` (width x height), which the frame then draws over,
  // or decodes and uploads the next sprite.
  void step(SceneRenderer& renderer, TextureCache& sprites, int width, int height, unsigned fbo = 0);

 private:
  platform::Engine& game_;
  // Shapes and glows of objects without a model, and particles without an image.
  static constexpr const char* kPrimitives = "(shapes and glows)";
  struct Item {
    std::string file;           // a .glb or .png under models/, kPrimitives, or a sprite's name
    bool flip_shadows = false;  // drawn with the game's shadow setting switched
  };
  // Models, images and kPrimitives, then sprites.
  std::vector<Item> items_;
  size_t first_sprite_ = 0;
  size_t next_ = 0;
};

}  // namespace render
