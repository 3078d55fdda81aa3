// The back key's layers; see BackKey.h.
#include "gameplay/BackKey.h"

#include "ads/InHouseAdClose.h"
#include "frontend/Main_Menu.h"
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

bool is_open(const platform::Ref<SceneObject>& dialog) {
  return dialog && dialog->active_in_hierarchy();
}

// "Leave to the main menu?" answered no; it sits above the pause, win and lose dialogs.
bool close_exit_dialog(Engine& e) {
  GameManager* gm = GameManager::instance;
  if (!gm || !is_open(gm->ExitDialog)) return false;
  if (!covered(e, *gm->ExitDialog)) gm->NoButton();
  return true;
}

// A finished level has only ways on; back takes the one home, as the dialog's home and yes do.
bool leave_finished_level(Engine& e) {
  GameManager* gm = GameManager::instance;
  if (!gm) return false;
  SceneObject* dialog = is_open(gm->GameLoseDialog)  ? gm->GameLoseDialog.get()
                        : is_open(gm->GameWinDialog) ? gm->GameWinDialog.get()
                                                     : nullptr;
  if (!dialog) return false;
  if (!covered(e, *dialog)) gm->YesButton();
  return true;
}

// The main menu asks before the game quits; back again closes the question.
bool ask_to_quit(Engine& e) {
  Main_Menu* menu = e.find_object_of_type<Main_Menu>();
  if (!menu || !menu->QuitDialog) return false;
  if (menu->QuitDialog->active_self()) {
    menu->QuitNo();
  } else if (!menu->loading || !menu->loading->active_self()) {
    menu->AskQuit();
  }
  return true;
}

// Every other screen has its "BackButton": back presses it, unless something covers it (the
// loading panel of a screen already on its way).
bool press_screen_back(Engine& e) {
  SceneObject* back = e.find("BackButton");
  auto* button = back ? back->get_component<platform::Button>() : nullptr;
  if (!button || !button->interactable) return false;
  if (!covered(e, *back)) button->click();
  return true;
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
    {"exit dialog", close_exit_dialog},
    {"pause dialog", resume_from_pause},
    {"finished level", leave_finished_level},
    {"level", pause_level},
    {"main menu", ask_to_quit},
    {"screen", press_screen_back},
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
