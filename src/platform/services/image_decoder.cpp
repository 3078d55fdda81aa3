// Bounded, shrinking image decoding on the host's background worker; see image_decoder.h.
#include "platform/services/image_decoder.h"

#include <algorithm>
#include <climits>
#include <deque>
#include <mutex>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#include <stb/stb_image.h>  // the implementation is compiled with the device
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb/stb_image_resize.h>
#pragma GCC diagnostic pop

#include "platform/services/host_services.h"

namespace platform {
namespace {

// The size a PNG declares in its header, read directly: stb_image stops at sizes beyond its own
// limit without saying which size it saw. False for anything that is not a PNG.
bool png_declared_size(const std::vector<uint8_t>& b, uint32_t& w, uint32_t& h) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (b.size() < 24 || !std::equal(kSignature, kSignature + 8, b.begin()) ||
      std::string(b.begin() + 12, b.begin() + 16) != "IHDR")
    return false;
  auto u32 = [&](size_t at) {
    return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
  };
  w = u32(16);
  h = u32(20);
  return true;
}

}  // namespace

bool image_declared_size(const std::vector<uint8_t>& bytes, uint64_t& width, uint64_t& height) {
  if (uint32_t pw = 0, ph = 0; png_declared_size(bytes, pw, ph)) {
    width = pw, height = ph;
    return true;
  }
  int w = 0, h = 0, channels = 0;
  if (bytes.empty() || bytes.size() > static_cast<size_t>(INT_MAX) ||
      !stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels))
    return false;
  width = static_cast<uint64_t>(w), height = static_cast<uint64_t>(h);
  return true;
}

Bitmap decode_image_fitted(const std::vector<uint8_t>& bytes, const ImageLimits& limits, std::string* error) {
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return Bitmap{};
  };
  if (bytes.empty()) return fail("no image data");
  if (bytes.size() > static_cast<size_t>(INT_MAX)) return fail("image data too large");
  const int len = static_cast<int>(bytes.size());
  const std::string limit = std::to_string(limits.max_side) + " x " + std::to_string(limits.max_side);

  // The header alone: nothing is allocated for the pixels before their count is known to be fine.
  auto too_large = [&](uint64_t w, uint64_t h) {
    return fail("too large: " + std::to_string(w) + " x " + std::to_string(h) + " (the limit is " + limit + ")");
  };
  const auto max_side = static_cast<uint32_t>(std::max(limits.max_side, 0));
  if (uint32_t pw = 0, ph = 0; png_declared_size(bytes, pw, ph) && (pw > max_side || ph > max_side))
    return too_large(pw, ph);
  int w = 0, h = 0, channels = 0;
  if (!stbi_info_from_memory(bytes.data(), len, &w, &h, &channels))
    return fail(std::string("cannot decode image: ") + stbi_failure_reason());
  if (w > limits.max_side || h > limits.max_side) return too_large(static_cast<uint64_t>(w), static_cast<uint64_t>(h));

  // In the file's own channels (one to four): a grey or RGB picture costs less while it is whole.
  stbi_uc* pixels = stbi_load_from_memory(bytes.data(), len, &w, &h, &channels, 0);
  if (!pixels) return fail(std::string("cannot decode image: ") + stbi_failure_reason());
  std::unique_ptr<stbi_uc, void (*)(void*)> whole(pixels, stbi_image_free);

  const double k =
      std::min({1.0, static_cast<double>(limits.fit_width) / w, static_cast<double>(limits.fit_height) / h});
  const int ow = std::max(1, static_cast<int>(w * k + 0.5)), oh = std::max(1, static_cast<int>(h * k + 0.5));
  std::vector<uint8_t> fitted;
  const uint8_t* src = pixels;
  if (ow != w || oh != h) {
    fitted.resize(static_cast<size_t>(ow) * oh * channels);
    const int alpha = channels == 2 ? 1 : channels == 4 ? 3 : STBIR_ALPHA_CHANNEL_NONE;
    if (!stbir_resize_uint8_srgb(pixels, w, h, 0, fitted.data(), ow, oh, 0, channels, alpha, 0))
      return fail("cannot shrink image " + std::to_string(w) + " x " + std::to_string(h));
    whole.reset();  // the whole picture goes as soon as the small one exists
    src = fitted.data();
  }

  Bitmap img;
  img.width = ow;
  img.height = oh;
  img.rgba.resize(static_cast<size_t>(ow) * oh * 4);
  for (size_t i = 0, n = static_cast<size_t>(ow) * oh; i < n; ++i) {
    const uint8_t* p = src + i * channels;
    uint8_t* q = img.rgba.data() + i * 4;
    const bool grey = channels < 3;
    q[0] = p[0];
    q[1] = grey ? p[0] : p[1];
    q[2] = grey ? p[0] : p[2];
    q[3] = channels == 2 ? p[1] : channels == 4 ? p[3] : 255;
  }
  if (error) error->clear();
  return img;
}

// [SECTION] Worker

struct ImageDecoder::Worker {
  std::mutex mutex;
  std::deque<std::shared_ptr<ImageDecode>> queue;
  size_t pending = 0;  // queued or being decoded
  // Last: destroyed first; decodes not started by then are dropped, nobody is left to show them.
  std::unique_ptr<BackgroundWorker> worker = make_background_worker(BackgroundWorker::AtExit::Drop);

  // One posted job per queued decode, so they keep their order.
  void decode_next() {
    std::shared_ptr<ImageDecode> job;
    {
      std::lock_guard lock(mutex);
      job = std::move(queue.front());
      queue.pop_front();
    }
    job->image_ = decode_image_fitted(job->bytes_, job->limits_, &job->error_);
    std::vector<uint8_t>().swap(job->bytes_);  // freed here: giving back megabytes costs half a millisecond
    // Done before it stops counting: once in_flight() reads 0, every decode asked for is done.
    job->done_.store(true, std::memory_order_release);
    std::lock_guard lock(mutex);
    --pending;
  }
};

ImageDecoder::ImageDecoder(Engine&) : worker_(std::make_unique<Worker>()) {}

ImageDecoder::~ImageDecoder() = default;

std::shared_ptr<const ImageDecode> ImageDecoder::decode(std::vector<uint8_t> bytes, ImageLimits limits) {
  auto job = std::make_shared<ImageDecode>();
  job->bytes_ = std::move(bytes);
  job->limits_ = limits;
  {
    std::lock_guard lock(worker_->mutex);
    worker_->queue.push_back(job);
    ++worker_->pending;
  }
  worker_->worker->post([w = worker_.get()] { w->decode_next(); });
  return job;
}

void ImageDecoder::start_worker() {
  worker_->worker->start();
}

size_t ImageDecoder::unfinished() const {
  return worker_->worker->unfinished();
}

size_t ImageDecoder::in_flight() const {
  std::lock_guard lock(worker_->mutex);
  return worker_->pending;
}

}  // namespace platform
