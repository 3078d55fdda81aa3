// The paint coat's growth on game time and its placement along the panel.
#include "presentation/PaintCoat.h"

#include <algorithm>
#include <cmath>

#include "platform/assets/mesh_primitive.h"
#include "platform/core/engine.h"

void PaintCoat::reflect(platform::TypeBuilder<PaintCoat>& t) {
  t.field("sprays", &PaintCoat::sprays)
      .field("seconds", &PaintCoat::seconds)
      .field("progressSlider", &PaintCoat::progressSlider)
      .field("zone", &PaintCoat::zone)
      .field("sweep", &PaintCoat::sweep)
      .field("progress", &PaintCoat::progress);
}
TORVANE_REGISTER(PaintCoat)

void PaintCoat::start() {
  rest_position_ = object()->local_position();
  rest_scale_ = object()->local_scale();
  started_ = true;
  apply();
}

void PaintCoat::update() {
  if (progressSlider) {
    if (!zone || zone->active_in_hierarchy()) progress = progressSlider->value();
  } else {
    bool spraying = false;
    for (const auto& s : sprays) spraying = spraying || (s && s->active_in_hierarchy());
    if (spraying && seconds > 0) progress += static_cast<float>(engine().delta_time()) / seconds;
  }
  progress = std::clamp(progress, 0.0f, 1.0f);
  apply();
}

void PaintCoat::apply() {
  if (!started_) return;
  auto* panel = object()->get_component<platform::MeshPrimitive>();
  if (panel) panel->set_enabled(progress > 0);
  // The panel's length along the sweep, in its parent's units.
  const platform::Vec3 a{std::fabs(sweep.x), std::fabs(sweep.y), std::fabs(sweep.z)};
  const platform::Vec3 size = panel ? panel->size : platform::Vec3{1, 1, 1};
  const float along = a.x * size.x * rest_scale_.x + a.y * size.y * rest_scale_.y + a.z * size.z * rest_scale_.z;
  const float k = std::max(progress, 0.001f);
  platform::Vec3 scale = rest_scale_;
  scale.x *= 1 - a.x * (1 - k);
  scale.y *= 1 - a.y * (1 - k);
  scale.z *= 1 - a.z * (1 - k);
  object()->set_local_scale(scale);
  // Keep the starting edge where it was: the middle moves back by what is not yet covered.
  object()->set_local_position(rest_position_ - object()->local_rotation() * (sweep * (along * (1 - k) * 0.5f)));
}
