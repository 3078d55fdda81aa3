// The menu screens' background-loading sequence: the percentage display and its order of steps.
#include "frontend/Loading.h"

#include <algorithm>
#include <cmath>

float LoadingFraction(float reported_progress) {
  return std::clamp(reported_progress / 0.9f, 0.0f, 1.0f);
}

std::string LoadingPercentText(float fraction) {
  return std::to_string(std::lround(fraction * 100.0f)) + "%";
}

platform::Sequence LoadingSequence(platform::Engine& engine, std::string levelName, LoadingDisplay display) {
  if (display.panel && display.show_panel) display.panel->set_active(true);
  if (display.wait_seconds > 0) co_await platform::wait_seconds(display.wait_seconds);

  std::shared_ptr<platform::AsyncLoad> load = engine.load_scene_async(levelName);
  // Done is tested before anything is shown, so a load that is already complete shows nothing.
  while (load && !load->is_done() && !load->failed()) {
    float p = LoadingFraction(load->progress());
    if (display.text) display.text->set_text(LoadingPercentText(p));
    if (display.slider) display.slider->set_value(p);
    co_await platform::next_frame();
  }
  if (!load || load->failed()) {
    engine.log().error("Loading: scene \"" + levelName + "\" could not be loaded; staying on this screen");
    if (display.panel) display.panel->set_active(false);
    co_return;
  }
  if (display.end_handle && !display.end_handle->is_done()) {
    std::shared_ptr<platform::AsyncLoad> handle = display.end_handle;
    // A frame at a time rather than co_await wait_until(lambda): GCC 12 can free a lambda temporary
    // in a co_await operand too early (valgrind caught that pattern reading freed memory elsewhere).
    do {
      co_await platform::next_frame();
    } while (!handle->is_done() && !handle->failed());
  } else {
    co_await platform::next_frame();
  }
}
