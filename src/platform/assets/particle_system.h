// Particle emitters: the state the game plays and stops; the hosts draw the particles.
#pragma once
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/type_builder.h"

namespace platform {

// A particle emitter stand-in: active while playing; the renderer draws a few small sprites.
class ParticleSystem : public Component {
  TORVANE_TYPE(ParticleSystem)
 public:
  bool playOnAwake = true;
  Color color{1, 1, 1, 1};
  void Play();
  void Stop();
  bool is_playing() const { return playing_; }

 protected:
  void on_first_activation() override { playing_ = playing_ || playOnAwake; }

 private:
  bool playing_ = false;
};

}  // namespace platform
