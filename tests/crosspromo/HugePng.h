// A valid PNG of any declared size in a few hundred kilobytes: one flat colour, deflated row by
// row, so the whole picture never exists in memory while it is written (8192 x 8192 is ~200 KB).
#pragma once
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace test_png {

inline void put_u32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

inline void put_chunk(std::vector<uint8_t>& out, const char* kind, const uint8_t* data, size_t n) {
  put_u32(out, static_cast<uint32_t>(n));
  const size_t at = out.size();
  out.insert(out.end(), kind, kind + 4);
  out.insert(out.end(), data, data + n);
  put_u32(out, static_cast<uint32_t>(crc32(0, out.data() + at, static_cast<uInt>(n + 4))));
}

// The PNG colour types written here: grey (0), RGB (2), grey with alpha (4), RGBA (6).
inline int channels_of(int colour_type) {
  return colour_type == 0 ? 1 : colour_type == 2 ? 3 : colour_type == 4 ? 2 : 4;
}

// 8 bits a channel, every pixel the same: (r, g, b) in colour, r in grey, with alpha a.
inline std::vector<uint8_t> flat_png(uint32_t width, uint32_t height, uint8_t r = 200, uint8_t g = 60, uint8_t b = 40,
                                     int colour_type = 2, uint8_t a = 255) {
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<uint8_t> ihdr;
  put_u32(ihdr, width);
  put_u32(ihdr, height);
  // 8 bits, the colour type, deflate, adaptive filters, no interlace
  ihdr.insert(ihdr.end(), {8, static_cast<uint8_t>(colour_type), 0, 0, 0});
  put_chunk(out, "IHDR", ihdr.data(), ihdr.size());

  const int n = channels_of(colour_type);
  const uint8_t grey_pixel[2] = {r, a}, colour_pixel[4] = {r, g, b, a};
  const uint8_t* pixel = n < 3 ? grey_pixel : colour_pixel;
  std::vector<uint8_t> row(1 + static_cast<size_t>(width) * n);
  row[0] = 0;  // no filter
  for (uint32_t x = 0; x < width; ++x)
    for (int c = 0; c < n; ++c) row[1 + x * n + c] = pixel[c];
  z_stream z{};
  deflateInit(&z, 9);
  std::vector<uint8_t> buf(1 << 16);
  auto drain = [&](int flush) {
    do {
      z.next_out = buf.data();
      z.avail_out = static_cast<uInt>(buf.size());
      deflate(&z, flush);
      const size_t n = buf.size() - z.avail_out;
      if (n) put_chunk(out, "IDAT", buf.data(), n);
    } while (z.avail_out == 0);
  };
  for (uint32_t y = 0; y < height; ++y) {
    z.next_in = row.data();
    z.avail_in = static_cast<uInt>(row.size());
    drain(Z_NO_FLUSH);
  }
  drain(Z_FINISH);
  deflateEnd(&z);
  put_chunk(out, "IEND", nullptr, 0);
  return out;
}

}  // namespace test_png
