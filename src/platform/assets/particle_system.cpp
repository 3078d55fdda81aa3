// Particle emitters and their simulation; see particle_system.h.
#include "platform/assets/particle_system.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"

namespace platform {

// Simulates an emitter's particles in world space against game time and gives their colour and
// size by age. Play and Stop only set flags and queue bursts; particles appear when simulate_to
// cuts the elapsed time into short steps. Each step moves the living, drops the expired, then
// spawns queued bursts and the steady stream. Randomness comes from one per-emitter generator, so
// adding or reordering draws changes every later particle.
void ParticleSystem::reflect(TypeBuilder<ParticleSystem>& t) {
  t.field("playOnAwake", &ParticleSystem::playOnAwake)
      .field("color", &ParticleSystem::color)
      .field("endColor", &ParticleSystem::endColor)
      .field("emissionRate", &ParticleSystem::emissionRate)
      .field("burst", &ParticleSystem::burst)
      .field("lifetime", &ParticleSystem::lifetime)
      .field("lifetimeSpread", &ParticleSystem::lifetimeSpread)
      .field("speed", &ParticleSystem::speed)
      .field("spread", &ParticleSystem::spread)
      .field("gravity", &ParticleSystem::gravity)
      .field("startSize", &ParticleSystem::startSize)
      .field("endSize", &ParticleSystem::endSize)
      .field("additive", &ParticleSystem::additive)
      .field("outline", &ParticleSystem::outline)
      .field("texture", &ParticleSystem::texture)
      .field("maxParticles", &ParticleSystem::maxParticles);
  t.op("Play", &ParticleSystem::Play).op("Stop", &ParticleSystem::Stop);
}
TORVANE_REGISTER(ParticleSystem)

void ParticleSystem::Play() {
  playing_ = true;
  // Bursts add up until the next step, which sends them even if Stop comes first; a negative burst
  // counts as 0.
  pending_burst_ += std::max(burst, 0);
  if (object()) engine().events().record("particles", {{"object", object()->path()}, {"playing", true}});
}

void ParticleSystem::Stop() {
  playing_ = false;
  if (object()) engine().events().record("particles", {{"object", object()->path()}, {"playing", false}});
}

float ParticleSystem::random01() {
  // The low bit is forced on because xorshift can never leave a state of 0, which here also means
  // unseeded.
  if (rng_ == 0) rng_ = static_cast<uint32_t>((id() * 2654435761u) | 1u);
  // xorshift32: the same emitter replays the same particles, run after run.
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  // The top 24 bits fit a float exactly, so the largest result is 16777215/16777216, still below
  // 1.
  return static_cast<float>(rng_ >> 8) / 16777216.0f;
}

void ParticleSystem::spawn(float age) {
  if (static_cast<int>(particles_.size()) >= std::max(maxParticles, 0)) return;
  const SceneObject* o = object();
  const Quat r = o ? o->rotation() : Quat{};
  // A direction in the cone: uniform over the cap of the unit sphere around forward.
  const float max_angle = clamp(spread, 0.0f, 180.0f) * kDegToRad;
  // Drawing the cosine evenly, not the angle, avoids crowding at the axis: a spread of 20 gives
  // cosines from about 0.94 to 1.
  const float cos_t = 1 - random01() * (1 - std::cos(max_angle));
  const float sin_t = std::sqrt(std::max(0.0f, 1 - cos_t * cos_t));
  const float phi = random01() * 6.2831853f;
  const Vec3 dir = r * Vec3{sin_t * std::cos(phi), sin_t * std::sin(phi), cos_t};
  Particle p;
  p.position = o ? o->position() : Vec3{};
  p.velocity = dir * (speed * (0.75f + 0.5f * random01()));
  // With lifetime 0.8 and spread 0.25 this gives 0.6 to 1.0 s.
  p.life = std::max(0.01f, lifetime * (1 + lifetimeSpread * (2 * random01() - 1)));
  p.spin = random01();
  p.age = 0;
  particles_.push_back(p);
  if (age > 0) {
    // Born part-way through the step: move it on so a steady stream has no gaps.
    Particle& q = particles_.back();
    q.age = age;
    q.velocity.y -= gravity * age;
    q.position += q.velocity * age;
  }
}

void ParticleSystem::step(float dt) {
  for (Particle& p : particles_) {
    p.age += dt;
    p.velocity.y -= gravity * dt;
    p.position += p.velocity * dt;
  }
  // Removal comes before spawning so that expired particles free their places under maxParticles.
  particles_.erase(
      std::remove_if(particles_.begin(), particles_.end(), [](const Particle& p) { return p.age >= p.life; }),
      particles_.end());
  for (; pending_burst_ > 0; --pending_burst_) spawn(0);
  if (!playing_ || emissionRate <= 0) {
    carry_ = 0;
    return;
  }
  // At 24 per second a 1/30 s step owes 0.8: the first sends none, the second reaches 1.6, sends
  // one and keeps 0.6.
  carry_ += emissionRate * dt;
  const int n = static_cast<int>(carry_);
  carry_ -= static_cast<float>(n);
  // Ages are spread across the step: two particles in 1/30 s start at 1/120 and 1/40 s.
  for (int i = 0; i < n; ++i) spawn(dt * (static_cast<float>(i) + 0.5f) / static_cast<float>(n));
}

void ParticleSystem::simulate_to(double now) {
  if (simulated_to_ < 0 || now < simulated_to_) {
    simulated_to_ = now;
    return;
  }
  double gap = now - simulated_to_;
  // With the default lifetimes this is 2 s, so a 10 s gap runs 60 steps and drops the rest.
  const double longest = 2.0 * std::max(0.05f, lifetime * (1 + lifetimeSpread));
  if (gap > longest) gap = longest;
  constexpr double kStep = 1.0 / 30;
  while (gap > 1e-9) {
    const double h = std::min(gap, kStep);
    step(static_cast<float>(h));
    gap -= h;
  }
  simulated_to_ = now;
}

Color ParticleSystem::color_of(const Particle& p) const {
  // The clamp matters for a short-lived particle born already older than its life, which stays
  // until the next step.
  const float f = clamp01(p.life > 0 ? p.age / p.life : 1);
  const Color end{color.r * endColor.r, color.g * endColor.g, color.b * endColor.b, color.a * endColor.a};
  return {lerpf(color.r, end.r, f), lerpf(color.g, end.g, f), lerpf(color.b, end.b, f), lerpf(color.a, end.a, f)};
}

float ParticleSystem::size_of(const Particle& p) const {
  return lerpf(startSize, endSize, clamp01(p.life > 0 ? p.age / p.life : 1));
}

}  // namespace platform
