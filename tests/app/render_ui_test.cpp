// The canvas UI as the shell sees it: drawing order, the raycast under a pointer, and pointer
// presses and releases turned into clicks, pointer events and slider drags.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include "app/render/pointer_router.h"
#include "platform/core/engine.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_tree.h"

namespace {

using platform::SceneObject;
using platform::Vec2;

class UiTest : public ::testing::Test {
 protected:
  SceneObject* canvas(const char* name, int order) {
    SceneObject* o = engine.create_object(name);
    o->add_component<platform::Canvas>()->sortingOrder = order;
    return o;
  }
  // A widget at x, y (pixels from the bottom left of a 1280 x 720 screen), w x h.
  SceneObject* widget(const char* name, SceneObject* parent, float x, float y, float w, float h) {
    SceneObject* o = engine.create_object(name, parent);
    auto* rt = o->add_component<platform::RectTransform>();
    rt->anchorMin = rt->anchorMax = {0, 0};
    rt->offsetMin = {x, y};
    rt->offsetMax = {x + w, y + h};
    // A child's rectangle is relative to its parent's corner.
    if (auto* prt = parent ? parent->get_component<platform::RectTransform>() : nullptr) {
      rt->offsetMin = rt->offsetMin - prt->offsetMin;
      rt->offsetMax = rt->offsetMax - prt->offsetMin;
    }
    return o;
  }
  platform::Button* button(SceneObject* o, int* clicks) {
    o->add_component<platform::Image>();
    auto* b = o->add_component<platform::Button>();
    b->onClick.add_listener([clicks] { ++*clicks; });
    return b;
  }
  std::vector<platform::UiWidget> layout() { return platform::collect_ui(engine, 1280, 720); }
  std::vector<std::string> names(const std::vector<platform::UiWidget>& ui) {
    std::vector<std::string> out;
    for (auto& w : ui) out.push_back(w.object->name());
    return out;
  }
  const char* hit_name(Vec2 p) {
    auto ui = layout();
    int i = platform::ui_hit(ui, p);
    return i < 0 ? "" : ui[static_cast<size_t>(i)].object->name().c_str();
  }

  platform::Engine engine;
};

TEST_F(UiTest, CanvasesDrawBySortingOrderAndParentsBeforeChildren) {
  SceneObject* front = canvas("Front", 5);
  SceneObject* a = widget("A", front, 0, 0, 100, 100);
  widget("A1", a, 10, 10, 20, 20);
  widget("Gone", front, 0, 0, 10, 10)->set_active(false);
  SceneObject* back = canvas("Back", -1);
  widget("B", back, 0, 0, 100, 100);
  SceneObject* off = canvas("Off", 9);
  off->get_component<platform::Canvas>()->set_enabled(false);
  widget("C", off, 0, 0, 100, 100);
  EXPECT_EQ(names(layout()), (std::vector<std::string>{"B", "A", "A1"}));
}

// The UI of a scene with no canvas is found without walking it, and a canvas added later, or
// the last one destroyed, is seen at once.
TEST_F(UiTest, CanvasesThatComeAndGoAreSeenAtOnce) {
  for (int i = 0; i < 50; ++i) widget("Loose", nullptr, 0, 0, 10, 10);
  EXPECT_TRUE(layout().empty());
  SceneObject* c = canvas("Late", 0);
  widget("W", c, 0, 0, 100, 100);
  EXPECT_EQ(names(layout()), (std::vector<std::string>{"W"}));
  engine.destroy(c);
  engine.step(1.0 / 60);
  EXPECT_TRUE(layout().empty());
  SceneObject* again = canvas("Again", 0);
  widget("W2", again, 0, 0, 100, 100);
  EXPECT_EQ(names(layout()), (std::vector<std::string>{"W2"}));
}

// The layout as a plain walk of the scene gives it: the canvases in the order the walk meets them,
// then by sorting order, and every widget laid out on its own from its canvas down.
std::vector<platform::UiWidget> walked_ui(platform::Engine& e, float w, float h) {
  std::vector<platform::Canvas*> canvases;
  for (platform::Canvas* c : e.find_objects_of_type<platform::Canvas>())
    if (c->enabled()) canvases.push_back(c);
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](auto* a, auto* b) { return a->sortingOrder < b->sortingOrder; });
  std::vector<platform::UiWidget> out;
  std::function<void(SceneObject&, float)> below = [&](SceneObject& o, float scale) {
    if (!o.active_self()) return;
    if (o.get_component<platform::RectTransform>()) out.push_back({&o, platform::ui_rect(o, w, h), scale});
    for (SceneObject* c : o.children())
      if (!c->get_component<platform::Canvas>()) below(*c, scale);
  };
  for (platform::Canvas* c : canvases) {
    SceneObject& root = *c->object();
    const float scale = platform::canvas_scale(*c, w, h);
    if (root.get_component<platform::RectTransform>()) out.push_back({&root, platform::ui_rect(root, w, h), scale});
    for (SceneObject* child : root.children())
      if (!child->get_component<platform::Canvas>()) below(*child, scale);
  }
  return out;
}

// The collect lays out a canvas in one walk and finds the canvases without walking the scene:
// whatever moves, shows, hides or changes order, it gives what the plain walk gives, to the bit.
TEST_F(UiTest, TheCollectedLayoutMatchesAPlainWalkThroughChanges) {
  auto rt = [](SceneObject* o) { return o->get_component<platform::RectTransform>(); };
  SceneObject* kept = canvas("Kept", 0);  // survives scene loads, so it comes after the scene's roots
  widget("KeptW", kept, 5, 5, 50, 50);
  SceneObject* front = canvas("Front", 0);
  SceneObject* button_row = widget("Row", front, 100, 20, 600, 80);
  rt(button_row)->anchorMin = {0.1f, 0.05f};
  rt(button_row)->anchorMax = {0.9f, 0.2f};
  widget("Ok", button_row, 120, 30, 90, 40);
  SceneObject* back = canvas("Back", 0);
  back->add_component<platform::RectTransform>();
  back->get_component<platform::Canvas>()->referenceResolution = {800, 600};
  SceneObject* panel = widget("Panel", back, 40, 40, 500, 300);
  rt(panel)->anchorMin = {0.25f, 0.1f};
  rt(panel)->anchorMax = {0.75f, 0.9f};
  SceneObject* holder = engine.create_object("Holder", panel);  // no rectangle: its children lay out in the panel's
  SceneObject* deep = widget("Deep", holder, 60, 60, 100, 100);
  widget("Deeper", deep, 70, 70, 33.3f, 17.7f);
  SceneObject* nested = engine.create_object("Nested", panel);
  nested->add_component<platform::RectTransform>();
  nested->add_component<platform::Canvas>()->sortingOrder = 2;
  widget("NestedW", nested, 10, 10, 20, 20);
  SceneObject* off = engine.create_object("Off");
  off->set_active(false);
  SceneObject* hidden = canvas("Hidden", -5);
  hidden->set_parent(off);
  widget("HiddenW", hidden, 0, 0, 10, 10);
  engine.dont_destroy_on_load(kept);

  struct Case {
    const char* what;
    std::function<void()> change;
  };
  const std::vector<Case> cases = {
      {"as built", [] {}},
      {"a tied canvas moved first", [&] { back->set_sibling_index(0); }},
      {"a rectangle moved",
       [&] {
         rt(panel)->set_anchored_position({-30.5f, 12.25f});
       }},
      {"an anchor changed",
       [&] {
         rt(deep)->anchorMax = {0.6f, 0.7f};
       }},
      {"a middle object hidden", [&] { holder->set_active(false); }},
      {"and shown again", [&] { holder->set_active(true); }},
      {"a widget reparented", [&] { deep->set_parent(button_row, false); }},
      {"a widget moved before its siblings", [&] { deep->set_sibling_index(0); }},
      {"a sorting order changed", [&] { nested->get_component<platform::Canvas>()->sortingOrder = -1; }},
      {"a canvas disabled", [&] { back->get_component<platform::Canvas>()->set_enabled(false); }},
      {"a hidden canvas shown", [&] { off->set_active(true); }},
      {"the reference resolution changed",
       [&] {
         hidden->get_component<platform::Canvas>()->referenceResolution = {0, 400};
       }},
      {"a canvas destroyed", [&] { engine.destroy(front); }},
  };
  for (const Case& c : cases) {
    c.change();
    engine.step(1.0 / 60);
    for (auto [w, h] : {std::pair{1000.0f, 640.0f}, std::pair{1280.0f, 720.0f}}) {
      const auto got = platform::collect_ui(engine, w, h);
      const auto want = walked_ui(engine, w, h);
      ASSERT_EQ(names(got), names(want)) << c.what;
      for (size_t i = 0; i < got.size(); ++i) {
        const auto &g = got[i].rect, &x = want[i].rect;
        EXPECT_TRUE(g.x == x.x && g.y == x.y && g.w == x.w && g.h == x.h && got[i].scale == want[i].scale)
            << c.what << ": " << names(got)[i];
      }
    }
  }
}

TEST_F(UiTest, TheRaycastFindsTheTopmostWidgetThatTakesPointers) {
  SceneObject* low = canvas("Low", 0);
  SceneObject* high = canvas("High", 1);  // created later but on top by its order
  widget("Panel", low, 0, 0, 400, 400)->add_component<platform::Image>();
  int clicks = 0;
  button(widget("Btn", high, 100, 100, 100, 50), &clicks);
  widget("Glass", high, 0, 0, 400, 400)->add_component<platform::Image>()->raycastTarget = false;
  widget("Hidden", high, 0, 0, 400, 400)->add_component<platform::Image>()->set_enabled(false);
  widget("Label", high, 0, 0, 400, 400)->add_component<platform::Text>();
  EXPECT_STREQ(hit_name({150, 120}), "Btn");
  EXPECT_STREQ(hit_name({300, 300}), "Panel");
  EXPECT_STREQ(hit_name({900, 600}), "");
}

// What covers a widget: something drawn after it that takes a finger at its centre, not its own
// children, not glass, hidden images or edges away from the centre. Asked of every widget with one
// shared memo, in any order, it answers as the one-off question does.
TEST_F(UiTest, WhatCoversAWidgetIsTheSameAskedOnceOrOfEveryWidget) {
  SceneObject* c = canvas("C", 0);
  int clicks = 0;
  button(widget("UnderPanel", c, 0, 0, 100, 100), &clicks);
  button(widget("UnderGlass", c, 200, 0, 100, 100), &clicks);
  button(widget("UnderHidden", c, 400, 0, 100, 100), &clicks);
  SceneObject* parent = widget("WithIcon", c, 600, 0, 100, 100);
  button(parent, &clicks);
  widget("Icon", parent, 640, 40, 20, 20)->add_component<platform::Image>();
  button(widget("EdgeOnly", c, 800, 0, 100, 100), &clicks);
  widget("Panel", c, 0, 0, 150, 150)->add_component<platform::Image>();
  widget("Glass", c, 200, 0, 100, 100)->add_component<platform::Image>()->raycastTarget = false;
  widget("Hidden", c, 400, 0, 100, 100)->add_component<platform::Image>()->set_enabled(false);
  widget("Edge", c, 880, 0, 100, 100)->add_component<platform::Image>();
  const std::map<std::string, bool> expected = {
      {"UnderPanel", true}, {"UnderGlass", false}, {"UnderHidden", false}, {"WithIcon", false}, {"Icon", false},
      {"EdgeOnly", false},  {"Panel", false},      {"Glass", false},       {"Hidden", false},   {"Edge", false}};
  const auto ui = layout();
  ASSERT_EQ(ui.size(), expected.size());
  std::vector<signed char> takes;
  for (size_t i = ui.size(); i-- > 0;) {
    const std::string& name = ui[i].object->name();
    EXPECT_EQ(platform::ui_is_covered_at(ui, i, takes), expected.at(name)) << name;
    EXPECT_EQ(platform::ui_is_covered(ui, *ui[i].object), expected.at(name)) << name;
  }
}

TEST_F(UiTest, AButtonWithNoImageStillTakesPointers) {
  SceneObject* c = canvas("C", 0);
  widget("Bare", c, 0, 0, 100, 100)->add_component<platform::Button>();
  EXPECT_STREQ(hit_name({50, 50}), "Bare");
}

class PointerRouterTest : public UiTest {
 protected:
  void SetUp() override {
    SceneObject* c = canvas("Canvas", 0);
    ok = button(widget("Ok", c, 100, 100, 200, 60), &clicks);
    other = button(widget("Other", c, 400, 100, 200, 60), &other_clicks);
    // An icon inside the button: a press on it belongs to the button.
    widget("Icon", ok->object(), 110, 110, 30, 30)->add_component<platform::Image>();
    SceneObject* hold = widget("Hold", c, 800, 100, 100, 100);
    hold->add_component<platform::Image>();
    events = hold->add_component<platform::PointerEvents>();
    events->onPointerDown.add_listener([this] { ++downs; });
    events->onPointerUp.add_listener([this] { ++ups; });
    SceneObject* s = widget("Volume", c, 100, 400, 400, 30);
    s->add_component<platform::Image>();
    slider = s->add_component<platform::Slider>();
    ui = layout();
  }
  render::PointerRouter router;
  std::vector<platform::UiWidget> ui;
  platform::Button* ok = nullptr;
  platform::Button* other = nullptr;
  platform::PointerEvents* events = nullptr;
  platform::Slider* slider = nullptr;
  int clicks = 0, other_clicks = 0, downs = 0, ups = 0;
};

TEST_F(PointerRouterTest, AClickNeedsTheReleaseOnThePressedButton) {
  router.down(render::kMousePointer, {150, 120}, ui);
  EXPECT_TRUE(router.is_pressed(ok));
  router.up(render::kMousePointer, {160, 125}, ui);
  EXPECT_EQ(clicks, 1);

  // Pressed on one button, released on another: neither clicks.
  router.down(render::kMousePointer, {150, 120}, ui);
  router.up(render::kMousePointer, {450, 120}, ui);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(other_clicks, 0);

  // Released over nothing after pressing the scene: nothing either.
  router.down(render::kMousePointer, {1000, 600}, ui);
  router.up(render::kMousePointer, {150, 120}, ui);
  EXPECT_EQ(clicks, 1);
}

TEST_F(PointerRouterTest, DraggingOffAndBackStillClicksAndThePressedLookFollows) {
  router.down(0, {150, 120}, ui);
  router.move(0, {700, 600}, ui);
  EXPECT_FALSE(router.is_pressed(ok));
  router.move(0, {120, 130}, ui);  // onto the icon inside the button
  EXPECT_TRUE(router.is_pressed(ok));
  router.up(0, {120, 130}, ui);
  EXPECT_EQ(clicks, 1);
}

TEST_F(PointerRouterTest, AButtonThatCannotBePressedDoesNotClick) {
  ok->interactable = false;
  router.down(render::kMousePointer, {150, 120}, ui);
  router.up(render::kMousePointer, {150, 120}, ui);
  EXPECT_EQ(clicks, 0);
}

TEST_F(PointerRouterTest, PointerUpFollowsEveryPointerDownWhereverTheFingerLifts) {
  router.down(1, {850, 150}, ui);
  EXPECT_EQ(downs, 1);
  EXPECT_TRUE(events->is_pressed());
  // Another finger taps a button meanwhile: the hold is not disturbed.
  router.down(2, {150, 120}, ui);
  router.up(2, {150, 120}, ui);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(events->is_pressed());
  router.up(1, {10, 700}, ui);
  EXPECT_EQ(ups, 1);
  EXPECT_FALSE(events->is_pressed());
}

TEST_F(PointerRouterTest, CancelReleasesHeldWidgetsWithoutClicking) {
  router.down(1, {850, 150}, ui);
  router.down(render::kMousePointer, {150, 120}, ui);
  router.cancel_all();
  EXPECT_EQ(ups, 1);
  router.up(render::kMousePointer, {150, 120}, ui);
  EXPECT_EQ(clicks, 0);
}

TEST_F(PointerRouterTest, InteractableSlidersFollowTheDrag) {
  slider->minValue = 0;
  slider->maxValue = 10;
  router.down(render::kMousePointer, {200, 410}, ui);
  EXPECT_NEAR(slider->value(), 2.5f, 1e-4f);
  router.move(render::kMousePointer, {900, 410}, ui);  // past the end: clamped
  EXPECT_NEAR(slider->value(), 10.0f, 1e-4f);
  router.up(render::kMousePointer, {900, 410}, ui);
  slider->interactable = false;
  router.down(render::kMousePointer, {100, 410}, ui);
  EXPECT_NEAR(slider->value(), 10.0f, 1e-4f);
}

TEST_F(PointerRouterTest, HoverIsTheButtonUnderTheMouse) {
  router.set_hover({120, 130}, ui);
  EXPECT_EQ(router.hovered(), ok);
  router.set_hover({850, 150}, ui);
  EXPECT_EQ(router.hovered(), nullptr);
}

}  // namespace
