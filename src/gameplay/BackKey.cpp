// The back key's layers; see BackKey.h.
#include "gameplay/BackKey.h"

#include "ads/InHouseAdClose.h"
#include "frontend/SettingsMenu.h"
#include "gameplay/GameManager.h"
#include "platform/core/engine.h"
#include "platform/standins/ad_mediation.h"
#include "platform/standins/native_popup.h"
#include "platform/ui/ui_tree.h"

void BackKey::reflect(platform::TypeBuilder<BackKey>&) {}
TORVANE_REGISTER(BackKey)
[[maybe_unused]] static const bool kResident = platform::Engine::add_resident_type("BackKey");

namespace {

using platform::Engine;
using platform::SceneObject;

// Whether something drawn after `object` takes a finger at its centre, as the screen is laid out.
bool covered(Engine& e, const SceneObject& object) {
  const platform::Input& in = e.input();
  const auto ui = platform::collect_ui(e, static_cast<float>(in.screen_width), static_cast<float>(in.screen_height));
  return platform::ui_is_covered(ui, object);
}

bool close_service_view(Engine& e) {
  if (e.has_service<platform::AdMediation>() && e.service<platform::AdMediation>().is_showing()) {
    e.service<platform::AdMediation>().close();
    return true;
  }
  if (e.has_service<platform::NativePopup>() && e.service<platform::NativePopup>().is_open()) {
    e.service<platform::NativePopup>().close();
    return true;
  }
  return false;
}

// Its close control runs only while the ad is up, so an active one is an ad on screen.
bool close_in_house_ad(Engine& e) {
  const auto open = e.find_objects_of_type<InHouseAdClose>();
  for (InHouseAdClose* ad : open)
    if (ad->enabled()) ad->Close();
  return !open.empty();
}

bool resume_from_pause(Engine& e) {
  GameManager* gm = GameManager::instance;
  if (!gm || !gm->PauseDialog || !gm->PauseDialog->active_self()) return false;
  if (!covered(e, *gm->PauseDialog)) gm->ResumeButton();
  return true;
}

// Won, lost and cutscene states are left alone: time stopped, or no pause button on screen.
bool pause_level(Engine& e) {
  GameManager* gm = GameManager::instance;
  if (!gm || e.time_scale() == 0) return false;
  SceneObject* pause = gm->pausebtn.get();
  if (pause && (!pause->active_in_hierarchy() || covered(e, *pause))) return false;
  gm->PauseButton();
  return true;
}

struct Layer {
  const char* name;
  bool (*take)(Engine&);
};

// Top first.
constexpr Layer kLayers[] = {
    {"service view", close_service_view},
    {"in-house ad", close_in_house_ad},
    {"settings", SettingsMenu::back},
    {"pause dialog", resume_from_pause},
    {"level", pause_level},
};

}  // namespace

void BackKey::update() {
  Engine& e = engine();
  if (!e.input().back_pressed) return;
  for (const Layer& layer : kLayers) {
    if (layer.take(e)) {
      e.events().record("back key", {{"layer", layer.name}});
      return;
    }
  }
}
