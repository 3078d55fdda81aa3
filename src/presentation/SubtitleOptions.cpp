// Reads the options each frame, so a change on the settings screen shows on the next line.
#include "presentation/SubtitleOptions.h"

#include <algorithm>
#include <cmath>

#include "frontend/GameOptions.h"
#include "platform/core/engine.h"
#include "platform/ui/ui.h"

// Awake stores the label's font size and the opacity of label and image as the scene sets them,
// and update derives the shown values from those stored ones. Scaling the stored size instead of
// the last result keeps repeated frames from compounding.
void SubtitleOptions::reflect(platform::TypeBuilder<SubtitleOptions>&) {}
TORVANE_REGISTER(SubtitleOptions)

void SubtitleOptions::awake() {
  if (auto* t = object()->get_component<platform::Text>()) {
    base_size_ = t->fontSize;
    text_alpha_ = t->color.a;
  }
  if (auto* i = object()->get_component<platform::Image>()) image_alpha_ = i->color.a;
}

void SubtitleOptions::update() {
  platform::Engine& e = engine();
  const bool shown = GameOptions::get(e, GameOptions::Subtitles) == 1;
  const float scale = GameOptions::subtitle_scale(GameOptions::get(e, GameOptions::SubtitleSize));
  if (auto* t = object()->get_component<platform::Text>()) {
    // Rounded to a whole size and held at 1 or more: 30 at scale 1.25 is 37.5, which becomes 38.
    t->fontSize = std::max(1, static_cast<int>(std::lround(static_cast<float>(base_size_) * scale)));
    t->color.a = shown ? text_alpha_ : 0.0f;
  }
  if (auto* i = object()->get_component<platform::Image>()) i->color.a = shown ? image_alpha_ : 0.0f;
}
