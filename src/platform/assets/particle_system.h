// Particle emitters: the game plays and stops them; the simulation (spawn, move, die by
// lifetime) is here, on game time, so both hosts share it and tests can step it; the shell
// draws the particles as billboards.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/type_builder.h"

namespace platform {

struct Particle {
  Vec3 position{};  // world space: particles stay where they were sent when the emitter moves
  Vec3 velocity{};  // metres per second
  float age = 0;    // seconds
  float life = 1;   // seconds it lives
  float spin = 0;   // a fixed random in [0, 1), for the sprite's turn
};

// Emits from the object's position along its forward axis, in a cone of `spread` degrees, while
// playing; Stop ends the emission and lets the living particles run out.
class ParticleSystem : public Component {
  TORVANE_TYPE(ParticleSystem)
 public:
  bool playOnAwake = true;
  Color color{1, 1, 1, 1};       // at birth
  Color endColor{1, 1, 1, 0};    // at death, as a factor of `color`
  float emissionRate = 24;       // particles per second while playing
  int burst = 0;                 // particles sent at once by each Play (confetti)
  float lifetime = 0.8f;         // seconds
  float lifetimeSpread = 0.25f;  // each lifetime varies by up to this fraction
  float speed = 1.2f;            // metres per second at birth
  float spread = 20;             // degrees off the forward axis, at most
  float gravity = 0;             // metres per second squared downwards; below 0 rises (smoke)
  float startSize = 0.12f;       // metres across
  float endSize = 0.04f;         // metres across
  bool additive = true;          // sparks and glows add light; smoke and paint blend over
  // 0 to 1: how dark a rim an additive particle draws round itself first, so it reads over a
  // bright or same-coloured surface (weld sparks on a yellow car); 0: none.
  float outline = 0;
  std::string texture;  // a PNG under assets/models/; empty: a soft round dot
  int maxParticles = 200;

  void Play();
  void Stop();
  bool is_playing() const { return playing_; }

  // Advances the particles to game time `now` in steps of at most 1/30 s; a first call only
  // starts the clock. A long gap (an emitter off screen) is caught up by at most two lifetimes.
  void simulate_to(double now);
  const std::vector<Particle>& particles() const { return particles_; }
  // Colour and size of a particle at its age.
  Color color_of(const Particle& p) const;
  float size_of(const Particle& p) const;

 protected:
  void on_first_activation() override { playing_ = playing_ || playOnAwake; }

 private:
  void step(float dt);
  void spawn(float age);
  float random01();

  bool playing_ = false;
  std::vector<Particle> particles_;
  double simulated_to_ = -1;
  float carry_ = 0;  // fraction of a particle owed to the next step
  int pending_burst_ = 0;
  uint32_t rng_ = 0;
};

}  // namespace platform
