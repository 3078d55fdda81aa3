// One modal at a time in a real window (Xvfb in CI): the network ad view, the native popups and the
// game's own in-house ad stack; only the one on top takes clicks, a click on it works at any speed,
// and nothing beneath gets input until it closes (the back key's walk down the stack is the game's,
// tested headless). Skipped without a display.
#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "InjectedInput.h"
#include "app/EngineTestProbe.h"
#include "app/shell/shell.h"
#include "platform/core/engine.h"
#include "platform/core/settings.h"
#include "platform/core/type_builder.h"
#include "platform/services/settings_store.h"
#include "platform/standins/ad_mediation.h"
#include "platform/standins/native_popup.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_tree.h"

namespace {

using platform::Vec2;

constexpr const char* kBigPanel = "Big(Clone)/BigCanvas/BigAd/Panel";
constexpr const char* kBigClose = "Big(Clone)/BigCanvas/BigAd/Panel/CloseAd";

struct Span {
  float x0, x1, y;  // pixels from the bottom left
  Vec2 centre() const { return {(x0 + x1) / 2, y}; }
};

class ShellModal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY: run under xvfb-run";
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    auto& settings = engine.service<platform::Settings>();
    settings.set("shell.vsync", false);
    settings.set("shell.max_fps", 0);
    settings.set("shell.minimap.show", false);
    if (!engine.load_scene_now(scene())) GTEST_SKIP() << "scene " << scene() << " is not built in";
    window = std::make_unique<shell::DesktopShell>(engine, ShellOptions{});
    std::string error;
    ASSERT_TRUE(window->open(error)) << error;
    frames(2);
    if (platform::SceneObject* player = engine.find("Player")) probe = player->get_component<EngineTestProbe>();
    popups().add_complete_handler(platform::PopupKind::RateUs,
                                  [this](platform::PopupAnswer a) { answers.push_back(a); });
  }

  virtual std::string scene() { return "EngineTest"; }
  void frames(int n) {
    for (int i = 0; i < n; ++i) window->frame(1.0 / 60);
  }
  platform::AdMediation& ads() { return engine.service<platform::AdMediation>(); }
  platform::NativePopup& popups() { return engine.service<platform::NativePopup>(); }

  void mouse_button(Vec2 p, bool down) { injected::mouse_button(*window, p, down); }
  // A tap as quick as it gets (down and up before one frame) or one held over several frames.
  void click(Vec2 p, int held_frames) {
    mouse_button(p, true);
    frames(held_frames);
    mouse_button(p, false);
    frames(2);
  }
  void finger_tap(Vec2 p) {
    for (Uint32 type : {SDL_FINGERDOWN, SDL_FINGERUP}) {
      injected::finger(*window, type, p, 7);
      frames(1);
    }
    frames(1);
  }
  Vec2 centre_of(const char* path) {
    platform::SceneObject* o = engine.find(path);
    EXPECT_NE(o, nullptr) << path;
    if (!o) return {};
    platform::Rect r = platform::ui_rect(*o, static_cast<float>(window->drawable_width()),
                                         static_cast<float>(window->drawable_height()));
    return {r.x + r.w / 2, r.y + r.h / 2};
  }
  // The ad view's close control, top right.
  Vec2 ad_close() const {
    return {static_cast<float>(window->drawable_width()) - 75, static_cast<float>(window->drawable_height()) - 42};
  }
  // Taps on the game's own button; true when it reached the game.
  bool game_button_answers() {
    if (!probe) return false;
    const int before = probe->counter;
    click(centre_of("Canvas/Btn"), 1);
    return probe->counter != before;
  }
  void show_rate_us() {
    popups().show_rate_us("Like this game?", "Please take a moment to rate it.", "Rate Now", "Later", "",
                          "https://store.example/?id=x");
  }
  void show_in_house_ad() {
    engine.instantiate("Big");
    engine.find_any(kBigPanel)->set_active(true);
    frames(2);
  }
  bool in_house_ad_up() {
    platform::SceneObject* p = engine.find_any(kBigPanel);
    return p && p->active_in_hierarchy();
  }

  // The popup's buttons as drawn in the last frame, left to right: runs of the button colour on
  // one row near their top edge, where no caption is.
  std::vector<Span> popup_buttons() {
    window->capture_next_frame();
    window->frame(1.0 / 60);
    const int w = window->captured_width(), h = window->captured_height();
    const std::vector<uint8_t>& px = window->captured_rgba();
    const ImVec4 c = ImGui::GetStyle().Colors[ImGuiCol_Button];
    const float bg = 245;  // the popup's own background, under the button's translucent colour
    const int want[3] = {static_cast<int>(c.x * 255 * c.w + bg * (1 - c.w)),
                         static_cast<int>(c.y * 255 * c.w + bg * (1 - c.w)),
                         static_cast<int>(c.z * 255 * c.w + 247 * (1 - c.w))};
    auto is_button = [&](int x, int row) {
      const uint8_t* p = px.data() + (static_cast<size_t>(row) * w + x) * 4;
      for (int k = 0; k < 3; ++k)
        if (std::abs(p[k] - want[k]) > 16) return false;
      return true;
    };
    for (int row = 0; row < h; ++row) {
      std::vector<Span> spans;
      for (int x = 0; x < w; ++x) {
        if (!is_button(x, row)) continue;
        int end = x;
        while (end + 1 < w && is_button(end + 1, row)) ++end;
        if (end - x >= 20) spans.push_back({float(x), float(end), float(h - 1 - row - 4)});
        x = end;
      }
      if (!spans.empty()) return spans;
    }
    return {};
  }

  platform::Engine engine;
  std::unique_ptr<shell::DesktopShell> window;
  EngineTestProbe* probe = nullptr;
  std::vector<platform::PopupAnswer> answers;
};

// The rate-us popup that comes up while an interstitial is showing waits under it, unseen and
// untouchable; a quick tap closes the ad, then the popup takes the clicks, and then the game.
TEST_F(ShellModal, APopupAskedForDuringAnAdWaitsAndThenTakesTheClicks) {
  ads().show_interstitial();
  show_rate_us();
  frames(1);
  EXPECT_TRUE(popup_buttons().empty()) << "the popup is drawn over the ad, or beside it";
  click(ad_close(), 0);
  EXPECT_FALSE(ads().is_showing()) << "a quick tap on the ad's close control did nothing";
  ASSERT_TRUE(popups().is_open());
  EXPECT_FALSE(game_button_answers()) << "a tap went through the popup to the game";

  std::vector<Span> buttons = popup_buttons();
  ASSERT_EQ(buttons.size(), 2u) << "\"Rate Now\" and \"Later\"";
  click(buttons[1].centre(), 8);  // a slow press
  EXPECT_FALSE(popups().is_open());
  EXPECT_EQ(answers, std::vector<platform::PopupAnswer>{platform::PopupAnswer::REMIND});
  EXPECT_TRUE(game_button_answers());
}

// A popup over the game's in-house ad (which draws above the screen) takes the press first.
TEST_F(ShellModal, ThePopupOverTheInHouseAdTakesTheClickAndTheAdStaysUp) {
  show_in_house_ad();
  show_rate_us();
  frames(1);
  std::vector<Span> buttons = popup_buttons();
  ASSERT_EQ(buttons.size(), 2u);
  click(buttons[1].centre(), 0);
  EXPECT_FALSE(popups().is_open());
  EXPECT_TRUE(in_house_ad_up());
  EXPECT_FALSE(game_button_answers()) << "the in-house ad lets taps through to the screen";
  click(centre_of(kBigClose), 3);
  EXPECT_FALSE(in_house_ad_up());
  EXPECT_TRUE(game_button_answers());
}

// On a touch screen: a finger on the game's button under the in-house ad does nothing, a finger on
// its X closes it, and a finger on the network ad's close control closes that one.
TEST_F(ShellModal, FingersFindTheWayOutToo) {
  show_in_house_ad();
  const int before = probe->counter;
  finger_tap(centre_of("Canvas/Btn"));
  EXPECT_EQ(probe->counter, before);
  finger_tap(centre_of(kBigClose));
  EXPECT_FALSE(in_house_ad_up());
  ads().show_rewarded();
  frames(1);
  finger_tap(ad_close());
  EXPECT_FALSE(ads().is_showing());
  finger_tap(centre_of("Canvas/Btn"));
  EXPECT_EQ(probe->counter, before + 1);
}

// A press that started on the game's button before an ad came up is not a click when released.
TEST_F(ShellModal, APressHeldFromBeforeTheAdDoesNotClickUnderIt) {
  const int before = probe->counter;
  mouse_button(centre_of("Canvas/Btn"), true);
  frames(1);
  ads().show_interstitial();
  frames(2);
  mouse_button(centre_of("Canvas/Btn"), false);
  frames(2);
  EXPECT_EQ(probe->counter, before);
}

}  // namespace
