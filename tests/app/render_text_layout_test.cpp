// Labels laid out in their rectangles: alignment, wrapping at the width, and line breaks.
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>

#include "app/render/ui_painter.h"

namespace {

// A headless ImGui frame: the font atlas is built on the CPU, nothing is rendered.
class TextLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = {800, 600};
    font = io.Fonts->AddFontDefault();
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsAlpha8(&pixels, &w, &h);
    ImGui::NewFrame();
    draw = ImGui::GetBackgroundDrawList();
  }
  void TearDown() override {
    ImGui::EndFrame();
    ImGui::DestroyContext(ctx);
  }
  struct Extent {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  };
  // Where the glyphs of one call landed.
  Extent layout(const char* text, const char* alignment, ImVec2 min, ImVec2 max, float size = 13) {
    const int first = draw->VtxBuffer.Size;
    render::draw_text_in_rect(*draw, font, size, min, max, text, alignment, IM_COL32_WHITE);
    Extent e;
    for (int i = first; i < draw->VtxBuffer.Size; ++i) {
      const ImVec2 p = draw->VtxBuffer[i].pos;
      e.x0 = std::min(e.x0, p.x);
      e.y0 = std::min(e.y0, p.y);
      e.x1 = std::max(e.x1, p.x);
      e.y1 = std::max(e.y1, p.y);
    }
    return e;
  }
  ImGuiContext* ctx = nullptr;
  ImFont* font = nullptr;
  ImDrawList* draw = nullptr;
};

TEST_F(TextLayout, AlignmentNamesPlaceTheTextInTheRectangle) {
  const ImVec2 min{100, 100}, max{500, 300};
  Extent left = layout("Play", "UpperLeft", min, max);
  EXPECT_NEAR(left.x0, 100, 3);
  EXPECT_NEAR(left.y0, 100, 4);
  Extent right = layout("Play", "lower right", min, max);
  EXPECT_NEAR(right.x1, 500, 3);
  EXPECT_NEAR(right.y1, 300, 4);
  Extent centre = layout("Play", "center", min, max);
  EXPECT_NEAR((centre.x0 + centre.x1) / 2, 300, 3);
  EXPECT_NEAR((centre.y0 + centre.y1) / 2, 200, 4);
}

TEST_F(TextLayout, LongTextWrapsAtTheRectanglesWidth) {
  const char* text = "Remove car Tyre and place it on table";
  Extent one_line = layout(text, "upper left", {0, 0}, {2000, 100});
  Extent wrapped = layout(text, "upper left", {0, 0}, {120, 100});
  EXPECT_LE(wrapped.x1, 120 + 1);
  EXPECT_GT(wrapped.y1 - wrapped.y0, 2.5f * (one_line.y1 - one_line.y0));
}

TEST_F(TextLayout, LineBreaksAndEmptyLinesKeepTheirPlace) {
  Extent two = layout("Cash\nearned", "upper left", {0, 0}, {400, 400});
  Extent three = layout("Cash\n\nearned", "upper left", {0, 0}, {400, 400});
  EXPECT_NEAR(three.y1 - two.y1, 13, 1);  // one more empty line of the font's size
  // A word wider than the box still shows, one piece a line, without running forever.
  Extent narrow = layout("Welding", "upper left", {0, 0}, {1, 400});
  EXPECT_GT(narrow.y1, 13 * 5);
}

}  // namespace
