// Particle emitters: the state the game plays and stops; the hosts draw the particles.
#include "platform/assets/particle_system.h"

#include "platform/core/engine.h"

namespace platform {

void ParticleSystem::reflect(TypeBuilder<ParticleSystem>& t) {
  t.field("playOnAwake", &ParticleSystem::playOnAwake).field("color", &ParticleSystem::color);
  t.op("Play", &ParticleSystem::Play).op("Stop", &ParticleSystem::Stop);
}
TORVANE_REGISTER(ParticleSystem)

void ParticleSystem::Play() {
  playing_ = true;
  if (object()) engine().events().record("particles", {{"object", object()->path()}, {"playing", true}});
}
void ParticleSystem::Stop() {
  playing_ = false;
  if (object()) engine().events().record("particles", {{"object", object()->path()}, {"playing", false}});
}

}  // namespace platform
