// Polls what it watches once a frame and plays a one-shot for each change worth hearing.
#include "presentation/SoundCues.h"

#include <cctype>
#include <cmath>

#include "platform/assets/animator.h"
#include "platform/assets/mesh_renderer.h"
#include "platform/core/engine.h"
#include "platform/ui/ui.h"

void SoundCues::reflect(platform::TypeBuilder<SoundCues>& t) {
  t.field("audio", &SoundCues::audio);
  t.field("walker", &SoundCues::walker).field("stepClip", &SoundCues::stepClip);
  t.field("stepsPerCycle", &SoundCues::stepsPerCycle);
  t.field("placedParts", &SoundCues::placedParts).field("placedClip", &SoundCues::placedClip);
  t.field("animatedParts", &SoundCues::animatedParts).field("animatedClip", &SoundCues::animatedClip);
  t.field("openers", &SoundCues::openers).field("openerClips", &SoundCues::openerClips);
  t.field("cashTexts", &SoundCues::cashTexts).field("cashClip", &SoundCues::cashClip);
}
TORVANE_REGISTER(SoundCues)

namespace {

bool shown(const platform::Ref<platform::SceneObject>& o) {
  const platform::SceneObject* p = o.get();
  return p && p->active_in_hierarchy();
}

}  // namespace

template <class T>
T* SoundCues::Watched<T>::on(const platform::Ref<platform::SceneObject>& ref) {
  platform::SceneObject* o = ref.get();
  if (!o) return nullptr;
  T* c = object_id == o->id() ? component.get() : nullptr;
  if (!c) {
    // The object's first live one, as a look-up by type gives.
    c = o->get_component<T>();
    object_id = o->id();
    component = c;
  }
  return c;
}

// The first run of digits in the text, or -1 when there is none.
long SoundCues::number_in(const std::string& text) {
  long value = -1;
  for (char c : text) {
    if (std::isdigit(static_cast<unsigned char>(c))) {
      if (value > 100000000) return value;  // a sum that long is not worth reading further
      value = (value < 0 ? 0 : value * 10) + (c - '0');
    } else if (value >= 0) {
      break;
    }
  }
  return value;
}

void SoundCues::play(const std::string& clip) {
  if (!audio) audio = object()->get_component<platform::AudioSource>();
  if (audio && !clip.empty()) audio->PlayOneShot(clip);
}

void SoundCues::update() {
  // Resized only when a list changed length: a resize to the same size still costs a call.
  if (placed_shown_.size() != placedParts.size()) placed_shown_.resize(placedParts.size());
  if (opener_shown_.size() != openers.size()) opener_shown_.resize(openers.size());
  if (cues_.size() != animatedParts.size()) cues_.resize(animatedParts.size());
  if (animators_.size() != animatedParts.size()) animators_.resize(animatedParts.size());
  if (cash_.size() != cashTexts.size()) cash_.resize(cashTexts.size(), -1);
  if (texts_.size() != cashTexts.size()) texts_.resize(cashTexts.size());
  for (size_t i = 0; i < placedParts.size(); ++i) {
    const bool now = shown(placedParts[i]);
    if (primed_ && placed_shown_[i] && !now) play(placedClip);
    placed_shown_[i] = now;
  }
  for (size_t i = 0; i < animatedParts.size(); ++i) {
    const platform::Animator* a = animators_[i].on(animatedParts[i]);
    const uint64_t now = a ? a->cue_serial() : 0;
    if (primed_ && now != cues_[i]) play(animatedClip);
    cues_[i] = now;
  }
  for (size_t i = 0; i < openers.size(); ++i) {
    const bool now = shown(openers[i]);
    if (primed_ && now && !opener_shown_[i] && i < openerClips.size()) play(openerClips[i]);
    opener_shown_[i] = now;
  }
  for (size_t i = 0; i < cashTexts.size(); ++i) {
    const platform::Text* text = texts_[i].on(cashTexts[i]);
    const long now = text && shown(cashTexts[i]) ? number_in(text->text()) : -1;
    if (primed_ && now > cash_[i] && cash_[i] >= 0) play(cashClip);
    cash_[i] = now;
  }
  primed_ = true;
  steps();
}

// Steps follow the clip the model shows, so they land when the feet do, at any speed.
void SoundCues::steps() {
  if (!walker || stepsPerCycle < 1) return;
  // The model under the walker changes with the chosen mechanic, so look for the active one.
  if (!model_ || !model_->object()->active_in_hierarchy())
    model_ = walker->get_component_in_children<platform::SkinnedMeshRenderer>();
  if (!model_) return;
  const std::string name = model_->current_clip();
  const platform::ClipTime t = model_->clip_time(engine().time());
  if ((name != "Walk" && name != "Run") || t.duration <= 0) {
    last_clip_.clear();
    return;
  }
  const long step = static_cast<long>(std::floor(t.elapsed / t.duration * stepsPerCycle));
  // A clip just switched to counts from where it is, without a step of its own.
  if (name == last_clip_ && step != last_step_) play(stepClip);
  last_clip_ = name;
  last_step_ = step;
}
