// Icons within bounds: a picture declaring more than 4096 on a side is refused with its size
// before anything is allocated for it, anything larger than 256 x 256 is shrunk as it is decoded
// (keeping its shape), and the decoding worker hands back what the frame then shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "HugePng.h"
#include "platform/core/engine.h"
#include "platform/services/image_decoder.h"

namespace {

struct BoundsCase {
  const char* name;
  uint32_t w, h;
  int want_w, want_h;   // 0: refused
  const char* message;  // part of the refusal
};

class IconBounds : public ::testing::TestWithParam<BoundsCase> {};

TEST_P(IconBounds, RefusesOrFitsAsDecoded) {
  const BoundsCase& c = GetParam();
  const std::vector<uint8_t> png = test_png::flat_png(c.w, c.h, 200, 60, 40);
  std::string error;
  platform::Bitmap got = platform::decode_image_fitted(png, platform::ImageLimits{}, &error);
  if (c.want_w == 0) {
    EXPECT_TRUE(got.empty());
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    return;
  }
  ASSERT_FALSE(got.empty()) << error;
  EXPECT_EQ(got.width, c.want_w);
  EXPECT_EQ(got.height, c.want_h);
  ASSERT_EQ(got.rgba.size(), static_cast<size_t>(got.width) * got.height * 4);
  // A flat picture stays the same colour when shrunk, and opaque.
  const uint8_t* mid = got.rgba.data() + (static_cast<size_t>(got.height / 2) * got.width + got.width / 2) * 4;
  EXPECT_NEAR(mid[0], 200, 2);
  EXPECT_NEAR(mid[1], 60, 2);
  EXPECT_NEAR(mid[2], 40, 2);
  EXPECT_EQ(mid[3], 255);
}

// Grey, grey with alpha, RGB and RGBA files all come out as RGBA, shrunk or not.
struct ChannelCase {
  const char* name;
  int colour_type;
  uint32_t side;
  uint8_t r, g, b, a;  // what every pixel reads as afterwards
};

class IconChannels : public ::testing::TestWithParam<ChannelCase> {};

TEST_P(IconChannels, ComeOutAsRgba) {
  const ChannelCase& c = GetParam();
  std::string error;
  platform::Bitmap got = platform::decode_image_fitted(
      test_png::flat_png(c.side, c.side, 90, 160, 30, c.colour_type, 128), platform::ImageLimits{}, &error);
  ASSERT_FALSE(got.empty()) << error;
  EXPECT_EQ(got.width, static_cast<int>(std::min<uint32_t>(c.side, 256)));
  const uint8_t* p = got.rgba.data() + (static_cast<size_t>(got.height / 2) * got.width + got.width / 2) * 4;
  EXPECT_NEAR(p[0], c.r, 2);
  EXPECT_NEAR(p[1], c.g, 2);
  EXPECT_NEAR(p[2], c.b, 2);
  EXPECT_NEAR(p[3], c.a, 2);
}

INSTANTIATE_TEST_SUITE_P(Icons, IconChannels,
                         ::testing::Values(ChannelCase{"Grey", 0, 64, 90, 90, 90, 255},
                                           ChannelCase{"GreyShrunk", 0, 600, 90, 90, 90, 255},
                                           ChannelCase{"GreyAlphaShrunk", 4, 600, 90, 90, 90, 128},
                                           ChannelCase{"RgbaShrunk", 6, 600, 90, 160, 30, 128},
                                           ChannelCase{"Rgba", 6, 64, 90, 160, 30, 128}),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Icons, IconBounds,
                         ::testing::Values(BoundsCase{"Huge", 8192, 8192, 0, 0, "too large: 8192 x 8192"},
                                           BoundsCase{"OneOverTheLimitAcross", 4097, 8, 0, 0, "too large: 4097 x 8"},
                                           BoundsCase{"OneOverTheLimitDown", 8, 4097, 0, 0, "too large: 8 x 4097"},
                                           BoundsCase{"PastEveryLimit", 16, 20000, 0, 0, "too large: 16 x 20000"},
                                           BoundsCase{"AtTheLimit", 4096, 16, 256, 1, ""},
                                           BoundsCase{"Shrunk", 1024, 512, 256, 128, ""},
                                           BoundsCase{"ShrunkTall", 100, 1000, 26, 256, ""},
                                           BoundsCase{"SmallKeptAsItIs", 64, 48, 64, 48, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ImageDecoder, DecodesOnItsWorkerInTheOrderAsked) {
  platform::Engine engine;
  auto& decoder = engine.service<platform::ImageDecoder>();
  auto big = decoder.decode(test_png::flat_png(2048, 2048));
  auto bad = decoder.decode({1, 2, 3});
  auto huge = decoder.decode(test_png::flat_png(5000, 5000));
  for (int i = 0; i < 5000 && !(big->is_done() && bad->is_done() && huge->is_done()); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(big->is_done() && bad->is_done() && huge->is_done());
  EXPECT_EQ(decoder.in_flight(), 0u);
  EXPECT_EQ(big->image().width, 256);
  EXPECT_TRUE(bad->image().empty());
  EXPECT_NE(bad->error().find("cannot decode"), std::string::npos) << bad->error();
  EXPECT_NE(huge->error().find("too large: 5000 x 5000"), std::string::npos) << huge->error();
}

TEST(ImageDecoder, GoesAwayWithDecodesStillQueued) {
  auto engine = std::make_unique<platform::Engine>();
  auto& decoder = engine->service<platform::ImageDecoder>();
  std::vector<std::shared_ptr<const platform::ImageDecode>> jobs;
  for (int i = 0; i < 8; ++i) jobs.push_back(decoder.decode(test_png::flat_png(1024, 1024)));
  engine.reset();  // joins the worker; what it had not started is dropped, nothing is touched after
  SUCCEED();
}

}  // namespace
