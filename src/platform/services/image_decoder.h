// Pictures from files the game did not make (downloaded icons): the size a header declares is
// checked before anything is allocated, anything larger than it will be shown is shrunk as it is
// decoded, and the decoding runs on the host's background worker so that no frame waits for it.
//
// A small file can declare a huge picture (an 8192 x 8192 PNG of flat colour is a few hundred
// kilobytes), so the limit is on the declared size, not on the file's.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/image.h"

namespace platform {

class Engine;

struct ImageLimits {
  int max_side = 4096;   // pixels; a picture declaring more on either side is refused
  int fit_width = 256;   // pixels; larger pictures are shrunk to fit, keeping their shape
  int fit_height = 256;  // (never enlarged)
};

// The size a picture's header declares, read without decoding it; false when stb_image cannot
// read the header. Cheap enough to check a picture before it is kept for decoding later.
bool image_declared_size(const std::vector<uint8_t>& bytes, uint64_t& width, uint64_t& height);

// Decodes PNG/JPEG/... within `limits`, as 8-bit RGBA. An empty bitmap and the reason on
// failure; a refused size reads "too large: W x H (the limit is M x M)".
Bitmap decode_image_fitted(const std::vector<uint8_t>& bytes, const ImageLimits& limits, std::string* error = nullptr);

// One decode handed to the worker. Poll is_done() (a sequence waits on it a frame at a time);
// the image and the error are only read once it is done.
class ImageDecode {
 public:
  bool is_done() const { return done_.load(std::memory_order_acquire); }
  const Bitmap& image() const { return image_; }  // empty when the decode failed
  const std::string& error() const { return error_; }

 private:
  friend class ImageDecoder;
  std::vector<uint8_t> bytes_;
  ImageLimits limits_;
  Bitmap image_;
  std::string error_;
  std::atomic<bool> done_{false};
};

// The engine's decoding worker (engine.service<ImageDecoder>()): the host's background worker (one
// thread on the desktop), started with the
// first decode or by start_worker(), working through the decodes in the order they were asked for.
class ImageDecoder {
 public:
  explicit ImageDecoder(Engine& engine);
  // Stops the worker; decodes not started yet are dropped (nobody is left to show them).
  ~ImageDecoder();
  ImageDecoder(const ImageDecoder&) = delete;
  ImageDecoder& operator=(const ImageDecoder&) = delete;

  std::shared_ptr<const ImageDecode> decode(std::vector<uint8_t> bytes, ImageLimits limits = {});
  // Starts the thread now, for a caller that expects decodes later: starting a thread costs more
  // than a frame of the menu, and the first decode often comes in a frame a download lands in.
  void start_worker();
  // Decodes asked for and not done yet.
  size_t in_flight() const;
  // Decodes handed to the worker that it has not finished (the host's worker count).
  size_t unfinished() const;

 private:
  struct Worker;
  std::unique_ptr<Worker> worker_;
};

}  // namespace platform
