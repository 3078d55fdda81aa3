// Decoded pictures: the pixels the device decodes and the sprites UI images show.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// Decoded image in 8-bit RGBA; rgba is empty for a picture read for its size only.
struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
  bool empty() const { return width <= 0 || height <= 0; }
};

// A picture for UI images; pixels_per_unit sets its size in world units.
struct Sprite {
  std::shared_ptr<const Bitmap> image;
  float pixels_per_unit = 100.0f;
  std::string name;
};

}  // namespace platform
