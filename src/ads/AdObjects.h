// The advertising objects that behaviours find by name, and how they are removed.
#pragma once
#include <string>

#include "platform/ui/ui.h"

namespace platform {
class Canvas;
class Engine;
class SceneObject;
}  // namespace platform

namespace ads {

inline constexpr const char* kHolder = "Ban(Clone)";
inline constexpr const char* kBigAd = "Big(Clone)";
inline constexpr const char* kInHouseGroup = "Inhouse_Ads(Clone)";

// The banner holder, or nullptr.
platform::SceneObject* holder(platform::Engine& e);
// A fresh holder from the template "Ban", surviving scene loads from the start: a screen that
// rebuilds it as it closes may be closing because its scene is being unloaded.
platform::SceneObject* new_holder(platform::Engine& e);
// Child `index` of the banner holder (0 the banner view, 1 the no-banner view), or nullptr.
platform::SceneObject* holder_child(platform::Engine& e, size_t index);
platform::Canvas* holder_canvas(platform::Engine& e);
// The in-house full-screen ad's panel: first child of the first child of the first child of
// "Big(Clone)"; nullptr when "Big(Clone)" is missing (or lacks the chain, which is logged).
platform::SceneObject* in_house_panel(platform::Engine& e);
void set_child_active(platform::SceneObject* parent, size_t index, bool active);
// Gone for every look-up at once (deactivated), freed at the end of the frame. Freeing at once
// from inside a hook could free behaviours the engine is about to call in the same pass.
void remove_now(platform::Engine& e, platform::SceneObject* object);

}  // namespace ads
