// The background-loading sequence shared by the menu screens: an optional panel and wait, then
// the next scene loads in the background while a label (and optionally a slider) shows how far.
#pragma once
#include <memory>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/core/scene_object.h"
#include "platform/core/sequence.h"
#include "platform/ui/ui.h"

// What one screen shows while it loads; the differences between the screens live here.
struct LoadingDisplay {
  // The screen's loading panel: activated by the sequence before its wait when `show_panel` (the
  // other screens' buttons show it themselves), and hidden again when the scene cannot be loaded,
  // so the player stays on this screen and can go on.
  platform::Ref<platform::SceneObject> panel;
  bool show_panel = false;
  platform::Ref<platform::Text> text;
  platform::Ref<platform::Slider> slider;  // empty: the screen has no slider
  double wait_seconds = 0;                 // game time before the load is asked for
  // The screen's `asynLoading`: never set by the screens, so the last step waits one frame.
  std::shared_ptr<platform::AsyncLoad> end_handle;
};

// The platform reports 0.9 once the scene is loaded and only its activation remains, so the
// display treats 0.9 as complete: clamp(progress / 0.9, 0, 1).
float LoadingFraction(float reported_progress);
// The label text for a fraction: rounded whole percent followed by "%" ("50%").
std::string LoadingPercentText(float fraction);

// Loads `levelName` in the background, activated when ready. Start it on the screen's own
// behaviour so it ends with the screen (the new scene destroys the old one on activation).
platform::Sequence LoadingSequence(platform::Engine& engine, std::string levelName, LoadingDisplay display);
