// Screen layouts checked at the window shapes players use: every widget wholly on the screen and
// no two of them overlapping.
#pragma once
#include <string>
#include <vector>

#include "platform/core/scene_object.h"
#include "platform/ui/ui.h"

struct ScreenShape {
  const char* name;
  float width, height;  // pixels
};

inline const ScreenShape kScreenShapes[] = {{"16:9", 1280, 720}, {"4:3", 960, 720}, {"1:1", 720, 720}};

// One line per fault: a widget that leaves the screen, or two that overlap.
inline std::string layout_faults(const std::vector<const platform::SceneObject*>& widgets, const ScreenShape& shape) {
  std::string out;
  std::vector<platform::Rect> rects;
  for (const platform::SceneObject* w : widgets) rects.push_back(platform::ui_rect(*w, shape.width, shape.height));
  const float eps = 0.5f;
  for (size_t i = 0; i < widgets.size(); ++i) {
    const platform::Rect& a = rects[i];
    if (a.x < -eps || a.y < -eps || a.x + a.w > shape.width + eps || a.y + a.h > shape.height + eps)
      out += widgets[i]->path() + " leaves the screen\n";
    for (size_t j = i + 1; j < widgets.size(); ++j) {
      const platform::Rect& b = rects[j];
      if (a.x + eps < b.x + b.w && b.x + eps < a.x + a.w && a.y + eps < b.y + b.h && b.y + eps < a.y + a.h)
        out += widgets[i]->path() + " overlaps " + widgets[j]->path() + "\n";
    }
  }
  return out;
}
