// Particle emitters: particles are born at the emission rate or in a burst, move and fall, change
// colour and size over their life and die when it is over, all on the game time they are given.
#include "platform/assets/particle_system.h"

#include <gtest/gtest.h>

#include "platform/core/engine.h"

using namespace platform;

namespace {

ParticleSystem* emitter(Engine& e) {
  SceneObject* o = e.create_object("Sparks");
  o->set_position({1, 2, 3});
  auto* ps = o->add_component<ParticleSystem>();
  ps->lifetime = 1;
  ps->lifetimeSpread = 0;
  ps->emissionRate = 10;
  return ps;
}

void run(ParticleSystem& ps, double from, double to) {
  for (double t = from; t <= to + 1e-9; t += 1.0 / 60) ps.simulate_to(t);
}

}  // namespace

TEST(ParticleSystem, SpawnAtTheRateAndDieByLifetime) {
  Engine e;
  ParticleSystem* ps = emitter(e);
  ps->Play();
  run(*ps, 0, 0.5);
  EXPECT_NEAR(static_cast<double>(ps->particles().size()), 5, 1);
  run(*ps, 0.5, 3);  // steady: rate x lifetime alive at once
  EXPECT_NEAR(static_cast<double>(ps->particles().size()), 10, 1);
  for (const Particle& p : ps->particles()) EXPECT_LT(p.age, p.life);
  ps->Stop();
  run(*ps, 3, 3.5);
  EXPECT_GT(ps->particles().size(), 0u);  // the living run out...
  run(*ps, 3.5, 4.1);
  EXPECT_TRUE(ps->particles().empty());  // ...within one lifetime
}

TEST(ParticleSystem, BurstOnPlayThenNothingAfterItsLife) {
  Engine e;
  ParticleSystem* ps = emitter(e);
  ps->emissionRate = 0;
  ps->burst = 25;
  ps->simulate_to(0);
  ps->Play();
  ps->simulate_to(0.01);
  EXPECT_EQ(ps->particles().size(), 25u);
  run(*ps, 0.02, 1.1);
  EXPECT_TRUE(ps->particles().empty());
}

TEST(ParticleSystem, ParticlesLeaveFallAndFade) {
  Engine e;
  ParticleSystem* ps = emitter(e);
  ps->spread = 0;  // straight along forward (+z)
  ps->speed = 2;
  ps->gravity = 9.81f;
  ps->startSize = 0.2f;
  ps->endSize = 0.1f;
  ps->emissionRate = 0;
  ps->burst = 1;
  ps->simulate_to(0);
  ps->Play();
  run(*ps, 0, 0.5);
  ASSERT_EQ(ps->particles().size(), 1u);
  const Particle& p = ps->particles()[0];
  EXPECT_GT(p.position.z, 3.5f);  // went forward
  EXPECT_LT(p.position.y, 2.0f);  // and fell
  EXPECT_LT(p.velocity.y, -4.0f);
  EXPECT_NEAR(ps->size_of(p), 0.15f, 0.01f);
  EXPECT_NEAR(ps->color_of(p).a, 0.5f, 0.02f);  // endColor's alpha 0 fades it out
}

TEST(ParticleSystem, PausedTimeHoldsTheParticles) {
  Engine e;
  ParticleSystem* ps = emitter(e);
  ps->Play();
  for (int i = 0; i < 30; ++i) {
    e.step(1.0 / 60);
    ps->simulate_to(e.time());
  }
  const auto before = ps->particles();
  e.set_time_scale(0);
  for (int i = 0; i < 30; ++i) {
    e.step(1.0 / 60);
    ps->simulate_to(e.time());
  }
  ASSERT_EQ(ps->particles().size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) EXPECT_FLOAT_EQ(ps->particles()[i].age, before[i].age);
}
