// Engine semantics: frame order, time, scheduled calls, sequences, triggers, scenes, templates.
#include "platform/core/engine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "platform/core/behaviour.h"
#include "platform/core/camera.h"
#include "platform/core/timeline.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/standins/ad_mediation.h"
#include "platform/ui/full_screen_view.h"
#include "platform/ui/ui.h"

using namespace platform;

namespace {

// The vector is a function-local static, so it outlives each test and is shared by the whole
// process. Hooks append to it through the returned reference, and whoever reads it clears it
// first.
std::vector<std::string>& journal() {
  static std::vector<std::string> j;
  return j;
}

// Writes every hook it gets into the journal, tagged with its object's name.
class Probe : public Behaviour {
  // The class body shows no declaration of reflect, yet it is defined below, so that declaration
  // has to come from this macro.
  TORVANE_TYPE(Probe)
 public:
  // Reflected, so a scene file can set it by name, while Tick and Add change it at run time. Tests
  // read it to count calls without going through the journal.
  int counter = 0;
  // Reflected as an object reference: scene and template files fill it from a path such as
  // "Bay2/Right", or "./" for the instance root.
  Ref<SceneObject> other;
  void awake() override { note("awake"); }
  void on_enable() override { note("enable"); }
  void on_disable() override { note("disable"); }
  void start() override { note("start"); }
  void update() override { note("update"); }
  void late_update() override { note("late"); }
  void fixed_update() override { note("fixed"); }
  void on_gui() override { note("gui"); }
  void on_destroy() override { note("destroy"); }
  // The entry names both sides, with this object first: the player meeting ZoneA gives
  // "Player:enter:ZoneA".
  void on_trigger_enter(BoxCollider& c) override { note("enter:" + c.object()->name()); }
  void on_trigger_exit(BoxCollider& c) override { note("exit:" + c.object()->name()); }
  void Tick() {
    ++counter;
    note("tick");
  }
  void Add(int n) { counter += n; }
  // The name is read when the hook runs, not when the probe is made, so an object renamed in
  // between shows up under its new name.
  void note(const std::string& what) {
    if (recording) journal().push_back(object()->name() + ":" + what);
  }
  // Silences the journal only. The counter still moves, so tests that step many frames turn this
  // off and check the counter instead.
  bool recording = true;
};
// The strings given here are the names that scene files, button bindings, timeline signals and
// invoke use. Renaming one breaks those texts without any compile error.
void Probe::reflect(TypeBuilder<Probe>& t) {
  t.field("counter", &Probe::counter).field("other", &Probe::other);
  // Tick takes nothing and Add takes a whole number. The loader checks a binding's argument
  // against this, which the BindingArgKind row relies on by passing "many" to Add.
  t.op("Tick", &Probe::Tick).op("Add", &Probe::Add);
}
TORVANE_REGISTER(Probe)

// Runs a sequence written in the test.
class Runner : public Behaviour {
  TORVANE_TYPE(Runner)
 public:
  // Inside this class the name hides the free function steps defined below. The coroutines append
  // to it, so its contents show how far each one got.
  std::vector<std::string> steps;
  SequenceHandle handle;
  // A coroutine with two waits: "a" is written when it is started, "b" after one frame and "c"
  // after two.
  Sequence waits_frames() {
    steps.push_back("a");
    co_await next_frame();
    steps.push_back("b");
    co_await next_frame();
    steps.push_back("c");
  }
  // Writes only after the wait, so an empty list means the sequence is still waiting or was ended
  // before it resumed.
  Sequence waits_seconds(double s) {
    co_await wait_seconds(s);
    steps.push_back("done");
  }
  // The handle is taken by value, so the coroutine frame holds its own copy and does not depend on
  // the caller's variable lasting through the wait.
  Sequence waits_for(SequenceHandle h) {
    co_await wait_sequence(h);
    steps.push_back("after");
  }
};
// Empty because nothing in a Runner is set from files or called by name; tests hold a pointer and
// start its coroutines directly.
void Runner::reflect(TypeBuilder<Runner>&) {}
TORVANE_REGISTER(Runner)

constexpr double kDt = 1.0 / 60.0;

// Runs n whole frames. At the default dt, 60 calls make one second of game time, as long as the
// time scale is 1 and nothing holds the game.
void steps(Engine& e, int n, double dt = kDt) {
  for (int i = 0; i < n; ++i) e.step(dt);
}

// A folder of assets written by the test.
struct AssetDir {
  std::filesystem::path root;
  AssetDir() {
    char tmpl[] = "/tmp/torvane-assets-XXXXXX";
    // mkdtemp writes the chosen name over the X characters, so it needs this writable array and
    // not a string literal. Each instance gets its own folder, which keeps tests running side by
    // side apart.
    root = mkdtemp(tmpl);
    // The folders are made up front because an ofstream does not create missing directories, and
    // write would then produce no file.
    for (const char* d : {"scenes", "templates", "timelines"}) std::filesystem::create_directories(root / d);
  }
  ~AssetDir() { std::filesystem::remove_all(root); }
  // The stream is a temporary that closes at the end of the statement, so the text is on disk
  // before the caller goes on. Writing to an existing path replaces its contents.
  void write(const std::string& rel, const std::string& text) const { std::ofstream(root / rel) << text; }
  EngineConfig config() const {
    EngineConfig c;
    c.asset_dir = root.string();
    return c;
  }
};

class EngineTest : public ::testing::Test {
 protected:
  // Entries of an earlier test in the same process would otherwise still be in the static journal
  // and upset the exact comparisons.
  void SetUp() override { journal().clear(); }
};

}  // namespace

TEST_F(EngineTest, FrameOrderStartBeforeFirstUpdate) {
  Engine e;
  SceneObject* o = e.create_object("A");
  o->add_component<BoxCollider>();
  o->add_component<Probe>();
  // Both hooks run inside add_component, before any frame; start is left for the first step.
  EXPECT_EQ(journal(), (std::vector<std::string>{"A:awake", "A:enable"}));
  journal().clear();
  e.step(0.02);  // exactly one physics step
  // The start hook comes before even the physics step, so fixed_update can rely on what start set
  // up.
  EXPECT_EQ(journal(), (std::vector<std::string>{"A:start", "A:fixed", "A:update", "A:late", "A:gui"}));
}

TEST_F(EngineTest, InactiveObjectAwakesOnFirstActivation) {
  Engine e;
  SceneObject* o = e.create_object("A");
  // The object is switched off before the probe is added. On an active object, awake and enable
  // would have run during add_component.
  o->set_active(false);
  o->add_component<Probe>();
  steps(e, 3);
  // Three frames pass and not even awake runs, so a component on an inactive object stays wholly
  // untouched.
  EXPECT_TRUE(journal().empty());
  o->set_active(true);
  // The hooks come from set_active itself, with no step in between.
  EXPECT_EQ(journal(), (std::vector<std::string>{"A:awake", "A:enable"}));
  o->set_active(false);
  EXPECT_EQ(journal().back(), "A:disable");
}

TEST_F(EngineTest, FixedStepsFollowGameTimeAndClampedDelta) {
  Engine e;
  SceneObject* o = e.create_object("A");
  auto* p = o->add_component<Probe>();
  p->recording = true;
  // With physics steps of 0.02 s, 0.1 s of game time holds 0.1 / 0.02 = 5 of them.
  e.step(0.1);  // five physics steps
  EXPECT_EQ(std::count(journal().begin(), journal().end(), "A:fixed"), 5);
  journal().clear();
  // 0.333 / 0.02 is 16.65, so 16 whole steps run and the rest is too short for another.
  e.step(10.0);  // clamped to 0.333 s: at most 16 steps
  EXPECT_EQ(std::count(journal().begin(), journal().end(), "A:fixed"), 16);
  EXPECT_NEAR(e.delta_time(), 0.333, 1e-9);
  journal().clear();
  // Scale 0 makes the frame's game delta 0, so no time builds up towards a physics step while
  // update still runs.
  e.set_time_scale(0);
  e.step(0.1);
  EXPECT_EQ(std::count(journal().begin(), journal().end(), "A:fixed"), 0);
  EXPECT_EQ(e.delta_time(), 0.0);
  EXPECT_EQ(std::count(journal().begin(), journal().end(), "A:update"), 1);  // frames still run
}

TEST_F(EngineTest, ScheduledCallsRunOnGameTimeAndFreezeAtScaleZero) {
  Engine e;
  auto* p = e.create_object("A")->add_component<Probe>();
  p->recording = false;
  p->invoke("Tick", 1.0);
  // 59 frames are 0.983 s, just short of the call's 1.0 s. The next two bring the time to 1.017 s,
  // so the test does not hang on how 60 rounded additions compare with 1.0.
  steps(e, 59);
  EXPECT_EQ(p->counter, 0);
  steps(e, 2);
  EXPECT_EQ(p->counter, 1);
  p->invoke("Tick", 0.5);
  // 120 frames would be two seconds at scale 1, four times the delay. Only frozen game time can
  // keep the call from running.
  e.set_time_scale(0);
  steps(e, 120);
  EXPECT_EQ(p->counter, 1) << "a scheduled call must not run while the time scale is 0";
  e.set_time_scale(1);
  // 31 frames are 0.517 s, just past the 0.5 s delay, which therefore starts counting only now
  // that time moves again.
  steps(e, 31);
  EXPECT_EQ(p->counter, 2);
}

// Services are found by a slot per type: one provided after another was made replaces it from
// the next look-up on, and each engine keeps its own.
struct Counter {
  // A service that is looked up before it is provided is built from the engine, so a type used
  // that way needs this constructor. The int constructor marks instances the test provides itself.
  explicit Counter(Engine&) {}
  explicit Counter(int v) : value(v) {}
  int value = 0;
};
// Nobody asks for or provides this type, so both engines must report its slot as empty. It shows
// that asking has_service does not make the service.
struct Unused {
  explicit Unused(Engine&) {}
};

TEST(EngineServices, AServiceProvidedAfterUseReplacesItAndEachEngineKeepsItsOwn) {
  Engine a;
  EXPECT_FALSE(a.has_service<Counter>());
  // The look-up itself makes the service, which is why has_service turns from false to true across
  // this line.
  a.service<Counter>().value = 1;
  EXPECT_TRUE(a.has_service<Counter>());
  a.provide(std::make_unique<Counter>(7));
  EXPECT_EQ(a.service<Counter>().value, 7);
  {
    Engine b;
    EXPECT_FALSE(b.has_service<Counter>()) << "a slot of one engine says nothing of another's";
    b.provide(std::make_unique<Counter>(3));
    EXPECT_EQ(b.service<Counter>().value, 3);
    EXPECT_FALSE(b.has_service<Unused>());
  }
  EXPECT_EQ(a.service<Counter>().value, 7);
  EXPECT_FALSE(a.has_service<Unused>());
}

// A full-screen ad holds the game as a phone pauses an app under one; frames go on so it can be
// closed. Two views can be up at once (a network ad over the in-house one): both must go.
TEST_F(EngineTest, FullScreenViewsHoldGameTimeUntilTheLastOneGoes) {
  Engine e;
  auto* p = e.create_object("A")->add_component<Probe>();
  auto* r = e.create_object("R")->add_component<Runner>();
  SceneObject* view = e.create_object("InHouse");
  view->add_component<FullScreenView>();
  p->recording = false;
  // A scheduled call and a sequence, both due after 0.5 s, are set up side by side because both
  // have to stop while the game is held.
  p->invoke("Tick", 0.5);
  auto wait = r->start_sequence(r->waits_seconds(0.5));
  // The second view over the first. From here on two holds are in force, and releasing one must
  // not release the other.
  e.service<AdMediation>().show_interstitial();
  const double held_at = e.time();
  steps(e, 120);
  // Compared exactly, not within a tolerance: the held clock must not move by even a fraction over
  // 120 frames.
  EXPECT_EQ(e.time(), held_at);
  EXPECT_EQ(p->counter, 0);
  EXPECT_TRUE(wait.is_running());
  EXPECT_EQ(e.time_scale(), 1.0f) << "the game's own time scale is not the hold";

  // Hiding a view releases its own hold. The 60 frames after it are twice the call's delay, so a
  // hold dropped too early would show as a tick.
  view->set_active(false);
  steps(e, 60);
  EXPECT_EQ(p->counter, 0) << "the network ad is still up";
  e.service<AdMediation>().close();
  // 31 frames are 0.517 s, so both 0.5 s waits finish in this stretch, having lost none of their
  // delay to the hold.
  steps(e, 31);
  EXPECT_EQ(p->counter, 1);
  EXPECT_EQ(wait.status(), SequenceStatus::Succeeded);

  // A view destroyed while shown lets go too.
  view->set_active(true);
  e.destroy(view);
  // destroy is put off to the end of the frame, so the hold can be checked only after a step has
  // run.
  steps(e, 2);
  EXPECT_FALSE(e.is_game_held());
}

// The track fills with the value; a value loaded before the fill's reference still shows.
TEST_F(EngineTest, ASliderFillFollowsItsValue) {
  Engine e;
  SceneObject* bar = e.create_object("Bar");
  // Kept inactive while it is set up, so the value arrives before the fill reference and the
  // activation has to bring the two together.
  bar->set_active(false);
  auto* slider = bar->add_component<Slider>();
  auto* fill = e.create_object("Fill", bar)->add_component<RectTransform>();
  // The fill starts stretched over the whole bar, with its right anchor at 1. Reading 0.4 later
  // therefore proves the slider moved it.
  fill->anchorMin = {0, 0};
  fill->anchorMax = {1, 1};
  slider->set_value(0.4f);
  slider->fillRect = fill;
  bar->set_active(true);
  EXPECT_FLOAT_EQ(fill->anchorMax.x, 0.4f);
  // The values cover both ends, a point between and one beyond the range: 7 must give a full bar,
  // with the anchor at 1.
  for (float v : {0.0f, 0.25f, 1.0f, 7.0f}) {
    slider->set_value(v);
    EXPECT_FLOAT_EQ(fill->anchorMax.x, std::min(v, 1.0f)) << v;
  }
}

TEST_F(EngineTest, ScheduledCallsSurviveInactivityButNotDestroy) {
  Engine e;
  SceneObject* o = e.create_object("A");
  auto* p = o->add_component<Probe>();
  p->recording = false;
  p->invoke("Tick", 0.1);
  // Deactivating the object does not drop its pending call. Ten frames are 0.167 s, past the 0.1 s
  // delay, and the tick still arrives.
  o->set_active(false);
  steps(e, 10);
  EXPECT_EQ(p->counter, 1);
  o->set_active(true);
  p->invoke("Tick", 0.1);
  // The object goes while a call for it is still due. 20 frames are 0.333 s, so the due time
  // passes after the behaviour is gone.
  e.destroy(o);
  steps(e, 20);  // nothing may touch the destroyed behaviour
  EXPECT_EQ(e.object_count(), 0u);
}

TEST_F(EngineTest, RepeatingAndCancelledCalls) {
  Engine e;
  auto* p = e.create_object("A")->add_component<Probe>();
  p->recording = false;
  p->invoke_repeating("Tick", 0.0, 0.5);
  steps(e, 61);  // t = 1.0167: ticks at 0, 0.5, 1.0
  EXPECT_EQ(p->counter, 3);
  // A repeating call counts as pending between its runs, until it is cancelled.
  EXPECT_TRUE(p->is_invoking("Tick"));
  p->cancel_invoke("Tick");
  // Another second would have brought ticks at 1.5 and 2.0, so an unchanged count shows that the
  // repetition has ended.
  steps(e, 60);
  EXPECT_EQ(p->counter, 3);
}

TEST_F(EngineTest, UndeclaredOperationIsLoggedNotRun) {
  Engine e;
  auto* p = e.create_object("A")->add_component<Probe>();
  p->invoke("NoSuchOperation", 0.1);
  // No frame has been stepped: the unknown name is reported when invoke is called, not when the
  // delay is over.
  EXPECT_TRUE(e.log().contains("NoSuchOperation"));
}

TEST_F(EngineTest, SequencesWaitFramesAndGameSeconds) {
  Engine e;
  auto* r = e.create_object("A")->add_component<Runner>();
  r->start_sequence(r->waits_frames());
  EXPECT_EQ(r->steps, (std::vector<std::string>{"a"})) << "a sequence runs at once up to its first wait";
  // Each frame resumes the sequence once and takes it to its next wait, so one step adds exactly
  // one entry.
  e.step(kDt);
  EXPECT_EQ(r->steps.size(), 2u);
  e.step(kDt);
  EXPECT_EQ(r->steps.size(), 3u);

  r->steps.clear();
  auto h = r->start_sequence(r->waits_seconds(1.0));
  // The scale changes after the wait has begun, so the wait has to follow the clock as it runs and
  // not a due time worked out from real seconds.
  e.set_time_scale(0);
  steps(e, 120);
  EXPECT_TRUE(r->steps.empty());
  EXPECT_TRUE(h.is_running());
  e.set_time_scale(1);
  steps(e, 61);
  EXPECT_EQ(r->steps, (std::vector<std::string>{"done"}));
  EXPECT_EQ(h.status(), SequenceStatus::Succeeded);
}

TEST_F(EngineTest, SequenceEndsWhenItsObjectIsDeactivatedOrDestroyed) {
  Engine e;
  SceneObject* o = e.create_object("A");
  auto* r = o->add_component<Runner>();
  auto h = r->start_sequence(r->waits_seconds(0.5));
  // A second sequence waits on the first, and both belong to the same object. Deactivation must
  // end both; a waiter woken by the abort would write "after".
  auto other = r->start_sequence(r->waits_for(h));
  o->set_active(false);
  EXPECT_EQ(h.status(), SequenceStatus::Aborted);
  o->set_active(true);
  steps(e, 60);
  // The list covers both sequences. 60 frames are twice the 0.5 s wait, so "done" would be here if
  // the reactivated object had picked its sequence up again.
  EXPECT_TRUE(r->steps.empty()) << "an aborted sequence never resumes, even after reactivation";

  auto h2 = r->start_sequence(r->waits_seconds(0.5));
  e.destroy(o);
  steps(e, 60);
  // The handle can still be asked for its status once the behaviour is gone. The pointer r must
  // not be used any more at this point.
  EXPECT_EQ(h2.status(), SequenceStatus::Aborted);
  EXPECT_EQ(e.running_sequences(), 0u);
}

TEST_F(EngineTest, DisablingTheBehaviourKeepsItsSequence) {
  Engine e;
  auto* r = e.create_object("A")->add_component<Runner>();
  auto h = r->start_sequence(r->waits_seconds(0.1));
  // Only the component is switched off, not its object. Sequences end with the object's activity,
  // not with the behaviour's enabled flag.
  r->set_enabled(false);
  steps(e, 10);
  EXPECT_EQ(h.status(), SequenceStatus::Succeeded);
}

TEST_F(EngineTest, DestroyIsDeferredToEndOfFrame) {
  Engine e;
  SceneObject* a = e.create_object("A");
  a->add_component<Probe>();
  SceneObject* child = e.create_object("C", a);
  child->add_component<Probe>();
  // Held as a Ref and not as a bare pointer because the test has to ask, after the object has been
  // freed, whether it still exists.
  Ref<SceneObject> ref = a;
  e.step(kDt);
  journal().clear();
  e.destroy(a);
  EXPECT_TRUE(ref) << "still alive until the end of the frame";
  e.step(kDt);
  EXPECT_FALSE(ref);
  // Disable before destroy, children's destroy before their parent's.
  auto pos = [](const std::string& s) { return std::find(journal().begin(), journal().end(), s) - journal().begin(); };
  // The lambda gives an entry's index, or the journal's size if it is missing, so a disable that
  // never came would fail this comparison.
  EXPECT_LT(pos("A:disable"), pos("A:destroy"));
  EXPECT_LT(pos("C:destroy"), pos("A:destroy"));
}

namespace {
// A player with a Rigidbody and two zones without one. It owns its engine, so each test starts
// from a fresh set of contacts.
struct TriggerScene {
  Engine e;
  SceneObject* player;
  SceneObject* zone_a;
  SceneObject* zone_b;
  TriggerScene() {
    player = e.create_object("Player");
    // The player's body is the only one in the scene, and contacts with the zones depend on it. A
    // crate without one gets none.
    player->add_component<Rigidbody>();
    player->add_component<BoxCollider>();
    player->add_component<Probe>();
    // Boxes two units wide around z = 5 and z = 6 cover 4 to 6 and 5 to 7, so they share the
    // stretch from 5 to 6.
    zone_a = make_zone("ZoneA", {0, 0, 5});
    zone_b = make_zone("ZoneB", {0, 0, 6});  // overlaps ZoneA
  }
  SceneObject* make_zone(const std::string& name, Vec3 at) {
    SceneObject* z = e.create_object(name);
    z->set_position(at);
    auto* c = z->add_component<BoxCollider>();
    c->isTrigger = true;
    c->size = {2, 2, 2};
    return z;
  }
};
}  // namespace

TEST_F(EngineTest, TriggersEnterAndExitOnPhysicsSteps) {
  TriggerScene s;
  // The first step gets awake, enable and start out of the way, so that after the clear the
  // journal holds only what the moves cause.
  s.e.step(0.02);
  journal().clear();
  // 5.6 lies in ZoneA's 4 to 6 and in ZoneB's 5 to 7, so one physics step must report two separate
  // enters.
  s.player->set_position({0, 0, 5.6f});  // inside both zones
  EXPECT_TRUE(journal().empty()) << "contacts are found on the physics step, not on the move";
  s.e.step(0.02);
  EXPECT_EQ(std::count(journal().begin(), journal().end(), "Player:enter:ZoneA"), 1);
  EXPECT_EQ(std::count(journal().begin(), journal().end(), "Player:enter:ZoneB"), 1);
  journal().clear();
  s.e.step(0.02);
  EXPECT_TRUE(std::none_of(journal().begin(), journal().end(), [](auto& l) {
    return l.find("enter") != std::string::npos;
  })) << "a lasting contact enters once";
  // 6.5 is past ZoneA's end at 6 but still within ZoneB's 5 to 7, so exactly one exit is due.
  s.player->set_position({0, 0, 6.5f});  // only ZoneB now
  journal().clear();
  s.e.step(0.02);
  EXPECT_EQ(std::count(journal().begin(), journal().end(), "Player:exit:ZoneA"), 1);
  EXPECT_EQ(std::count(journal().begin(), journal().end(), "Player:exit:ZoneB"), 0);
}

TEST_F(EngineTest, TriggersNeedARigidbodyOnOneSide) {
  TriggerScene s;
  SceneObject* crate = s.e.create_object("Crate");
  crate->add_component<BoxCollider>();
  crate->add_component<Probe>();
  // Placed at the centre of ZoneA, so the overlap is beyond doubt and the missing Rigidbody is the
  // only reason for silence.
  crate->set_position({0, 0, 5});
  steps(s.e, 3);
  EXPECT_EQ(std::count(journal().begin(), journal().end(), "Crate:enter:ZoneA"), 0);
}

TEST_F(EngineTest, ScenesSurvivorsAndBackgroundLoad) {
  AssetDir dir;
  // The order of this list gives the build indices, so "Two" has index 1. A scene that is not
  // listed is refused by name, as the last check shows.
  dir.write("build.json", R"({"scenes": ["One", "Two"]})");
  dir.write("scenes/One.json", R"({"objects": [
      {"name": "Keeper", "components": [{"type": "Probe"}]},
      {"name": "Local", "components": [{"type": "Probe"}]}]})");
  dir.write("scenes/Two.json", R"({"objects": [{"name": "Fresh", "components": [{"type": "Probe", "counter": 7}]}]})");
  Engine e(dir.config());
  ASSERT_TRUE(e.load_scene_now("One"));
  EXPECT_TRUE(e.is_first_scene_loaded());
  // Keeper is taken out of the scene's fate before the next load: it must still be found once
  // "Two" has replaced "One", while Local must not.
  e.dont_destroy_on_load(e.find("Keeper"));
  e.step(kDt);
  auto load = e.load_scene_async("Two");
  std::vector<float> seen;
  // Progress is read before each step, so the list holds what a loading display could show while
  // the load is unfinished. The load moves on only because frames are stepped.
  while (!load->is_done()) {
    seen.push_back(load->progress());
    e.step(kDt);
  }
  ASSERT_GE(seen.size(), 2u) << "a display must see at least two frames of progress";
  // Before the load is done, progress stays at or below 0.9; the rest is left for the activation.
  EXPECT_LE(seen.back(), 0.9f);
  EXPECT_EQ(e.active_scene().name, "Two");
  EXPECT_EQ(e.active_scene().build_index, 1);
  EXPECT_NE(e.find("Keeper"), nullptr);
  EXPECT_EQ(e.find("Local"), nullptr);
  auto* fresh = e.find("Fresh")->get_component<Probe>();
  EXPECT_EQ(fresh->counter, 7);
  EXPECT_TRUE(fresh->has_started()) << "activated at the start of a frame, started in that frame";
  // Loaded without a step afterwards, so the new objects exist and can be found, but their start
  // hooks have not run.
  ASSERT_TRUE(e.load_scene_now("One"));
  EXPECT_FALSE(e.find("Local")->get_component<Probe>()->has_started()) << "starts wait for the scene's first frame";
  EXPECT_EQ(e.roots().size(), 3u) << "the survivor is not duplicated by reloading its scene";
  EXPECT_FALSE(e.load_scene("NotInBuild"));
}

TEST_F(EngineTest, TemplatesAndClonesAreNamedClone) {
  AssetDir dir;
  dir.write("templates/Ban.json",
            R"({"name": "Ban", "children": [{"name": "Inner", "components": [{"type": "Probe", "other": "./"}]}]})");
  Engine e(dir.config());
  // Instantiating by name reads the template file. Given an object instead, as further down, the
  // same call copies that live object with its own name as the base.
  SceneObject* c = e.instantiate("Ban");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->name(), "Ban(Clone)");
  EXPECT_EQ(e.find("Ban(Clone)"), c);
  auto* probe = c->child(0)->get_component<Probe>();
  EXPECT_EQ(probe->other.get(), c) << "./ in a template points at the instance root";
  SceneObject* copy = e.instantiate(*c->child(0));
  EXPECT_EQ(copy->name(), "Inner(Clone)");
  // A template that is not there gives null and a log line instead of an exception, so callers
  // have to check the result.
  EXPECT_EQ(e.instantiate("Missing"), nullptr);
  EXPECT_TRUE(e.log().contains("Missing"));
}

TEST_F(EngineTest, TimelineActivationSignalsAndSkip) {
  AssetDir dir;
  // The activation track holds Prop on from 0 to 2 and leaves it off afterwards because of "post".
  // The signal sits at 1.5, away from both ends, so each effect can be checked separately.
  dir.write("timelines/Cut.json", R"({"duration": 2.0, "tracks": [
      {"type": "activation", "target": "Prop", "start": 0, "end": 2, "post": "inactive"},
      {"type": "signal", "time": 1.5, "events": [{"target": "Target", "type": "Probe", "op": "Add", "arg": 5}]}]})");
  dir.write("scenes/S.json", R"({"objects": [
      {"name": "Prop", "active": false},
      {"name": "Target", "components": [{"type": "Probe"}]},
      {"name": "Director", "components": [{"type": "PlayableDirector", "playableAsset": "Cut"}]}]})");
  Engine e(dir.config());
  ASSERT_TRUE(e.load_scene_file((dir.root / "scenes/S.json").string(), "S"));
  ASSERT_TRUE(e.load_errors().empty()) << e.load_errors().front();
  auto* d = e.find("Director")->get_component<PlayableDirector>();
  auto* probe = e.find("Target")->get_component<Probe>();
  probe->recording = false;
  d->Play();
  // Prop is loaded inactive and no frame has run since Play, so starting the timeline must apply
  // its state at once. find_any is used because Prop is inactive at other points of the test.
  EXPECT_TRUE(e.find_any("Prop")->active_self());
  // 2.0 - 1.0 puts the time at 1.0, before the signal, so it is crossed by normal playing and not
  // by the jump.
  d->set_time(d->duration() - 1.0);
  steps(e, 40);  // 1.0 -> 1.67 s: the signal at 1.5 fires once
  EXPECT_EQ(probe->counter, 5);
  // 40 + 30 frames are 1.17 s from the 1.0 mark, which passes the end at 2.0. The counter must
  // stay at 5: finishing must not fire the signal again.
  steps(e, 30);
  EXPECT_FALSE(d->is_playing());
  EXPECT_FALSE(e.find_any("Prop")->active_self());
  EXPECT_EQ(probe->counter, 5);
}

TEST_F(EngineTest, ButtonClickRunsBindingsOnlyWhenInteractableAndActive) {
  AssetDir dir;
  dir.write("scenes/S.json", R"({"objects": [
      {"name": "Target", "components": [{"type": "Probe"}]},
      {"name": "Btn", "components": [{"type": "Button", "onClick": [{"target": "Target", "type": "Probe", "op": "Tick"}]}]}]})");
  Engine e(dir.config());
  ASSERT_TRUE(e.load_scene_file((dir.root / "scenes/S.json").string(), "S"));
  auto* b = e.find("Btn")->get_component<Button>();
  auto* p = e.find("Target")->get_component<Probe>();
  p->recording = false;
  // The return value tells whether the click was taken. The counter at the end confirms that only
  // this first one of three reached the binding.
  EXPECT_TRUE(b->click());
  b->interactable = false;
  EXPECT_FALSE(b->click());
  b->interactable = true;
  e.find("Btn")->set_active(false);
  EXPECT_FALSE(b->click());
  EXPECT_EQ(p->counter, 1);
}

// One row of the error table: a scene text with a single mistake and a piece of the message it
// must cause. The name becomes part of the test's name, so it has to be unique and made of
// letters, digits or underscores.
struct BrokenScene {
  const char* name;
  const char* json;
  const char* expect;  // fragment of the error
};

class SceneLoaderErrors : public ::testing::TestWithParam<BrokenScene> {};

TEST_P(SceneLoaderErrors, ReportsFileObjectAndField) {
  AssetDir dir;
  // Needed by the BadOverridePath row, whose template has to load so that only the override path
  // is wrong. Other rows ignore it.
  dir.write("templates/Zone.json", R"({"name": "Zone", "components": [{"type": "BoxCollider"}]})");
  dir.write("scenes/Bad.json", GetParam().json);
  Engine e(dir.config());
  // The result is not checked, since some rows spoil the whole file and others just one field.
  // What every row must do is leave an error.
  e.load_scene_file((dir.root / "scenes/Bad.json").string(), "Bad");
  ASSERT_FALSE(e.load_errors().empty());
  bool found = false;
  // The fragment and the file name must stand in the same message; finding them in two different
  // errors is not enough.
  for (auto& l : e.load_errors())
    found = found || (l.find(GetParam().expect) != std::string::npos && l.find("Bad.json") != std::string::npos);
  EXPECT_TRUE(found) << "errors: " << e.load_errors().front();
  // Two frames after a faulty load show that partly loaded objects do not bring the engine down.
  steps(e, 2);  // whatever loaded still runs
}

// The rows go from the whole file down to single values. Where an object is at fault, the fragment
// starts with its name, as in "A: Probe.counter". A new kind of loader error needs just another
// row, and the lambda at the end turns its name into the test's name.
INSTANTIATE_TEST_SUITE_P(
    Table, SceneLoaderErrors,
    ::testing::Values(
        BrokenScene{"NotJson", "{ objects: ", "not valid JSON"},
        BrokenScene{"NoObjects", R"({"things": []})", "\"objects\" list"},
        BrokenScene{"UnknownType", R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})",
                    "A: components[0]: unknown component type \"Nope\""},
        BrokenScene{"UnknownField", R"({"objects": [{"name": "A", "components": [{"type": "Probe", "countr": 1}]}]})",
                    "A: Probe: unknown field \"countr\""},
        BrokenScene{"WrongKind", R"({"objects": [{"name": "A", "components": [{"type": "Probe", "counter": "x"}]}]})",
                    "A: Probe.counter: expected a whole number"},
        BrokenScene{"BadReference",
                    R"({"objects": [{"name": "A", "components": [{"type": "Probe", "other": "B/#4"}]}]})",
                    "A: Probe.other: no object at \"B/#4\""},
        BrokenScene{
            "BadBindingOp",
            R"({"objects": [{"name": "A", "components": [{"type": "Probe"}, {"type": "Button", "onClick": [{"target": "A", "type": "Probe", "op": "Tock"}]}]}]})",
            "Probe has no operation \"Tock\""},
        BrokenScene{
            "BindingArgKind",
            R"({"objects": [{"name": "A", "components": [{"type": "Probe"}, {"type": "Button", "onClick": [{"target": "A", "type": "Probe", "op": "Add", "arg": "many"}]}]}]})",
            "takes no argument of that kind"},
        BrokenScene{"MissingTemplate", R"({"objects": [{"template": "Nope", "name": "Z"}]})", "template \"Nope\""},
        BrokenScene{"BadOverridePath",
                    R"({"objects": [{"template": "Zone", "name": "Z", "overrides": {"#3": {"active": false}}}]})",
                    "no object at \"#3\" in the instance"},
        BrokenScene{"BadVector", R"({"objects": [{"name": "A", "position": [1, 2]}]})",
                    "A: position: expected a list of 3 numbers"},
        BrokenScene{"UnknownKey", R"({"objects": [{"name": "A", "colour": 1}]})", "unknown key \"colour\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, TemplateOverridesSetFieldsAndFlags) {
  AssetDir dir;
  dir.write("templates/Zone.json", R"({"name": "Zone", "components": [{"type": "BoxCollider", "isTrigger": true}],
      "children": [{"name": "Indicator"}]})");
  // An override key is a path from the instance root: "#0" is the child at index 0 and "." the
  // root itself. Inside it, a plain "active" sets the object's flag and "BoxCollider.size" sets a
  // component's field.
  dir.write("scenes/S.json", R"({"objects": [{"template": "Zone", "name": "Z1", "position": [1, 0, 0],
      "overrides": {"#0": {"active": false}, ".": {"BoxCollider.size": [3, 3, 3]}}}]})");
  Engine e(dir.config());
  ASSERT_TRUE(e.load_scene_file((dir.root / "scenes/S.json").string(), "S"));
  ASSERT_TRUE(e.load_errors().empty()) << e.load_errors().front();
  SceneObject* z = e.find("Z1");
  ASSERT_NE(z, nullptr);
  EXPECT_FALSE(z->child(0)->active_self());
  EXPECT_EQ(z->get_component<BoxCollider>()->size, (Vec3{3, 3, 3}));
  // The override names only the size, so the trigger flag from the template must come through
  // unchanged.
  EXPECT_TRUE(z->get_component<BoxCollider>()->isTrigger);
}

// Everything a load decides about an object, its subtree and its components' fields, as text.
void dump(const SceneObject& o, std::string& out) {
  const Vec3 p = o.local_position(), r = o.local_euler_angles(), s = o.local_scale();
  out += o.path() + " tag=" + o.tag() + " active=" + std::to_string(o.active_self()) +
         " pose=" + nlohmann::json{p.x, p.y, p.z, r.x, r.y, r.z, s.x, s.y, s.z}.dump() + "\n";
  for (const auto& c : o.components()) {
    nlohmann::json fields = nlohmann::json::object();
    // A field without a getter is written as null, so it still appears by name. The JSON object
    // sorts its keys, so the text does not depend on the order in which fields were declared.
    for (const FieldInfo* f : c->type().all_fields()) fields[f->name] = f->get ? f->get(c.get()) : nullptr;
    out += "  " + c->type().name + " enabled=" + std::to_string(c->enabled()) + " " + fields.dump() + "\n";
  }
  for (const SceneObject* child : o.children()) dump(*child, out);
}

// Walks only the active scene's own roots, so an object left over in that scene from before a
// reload would show up here.
std::string dump_scene(const Engine& e) {
  std::string out;
  for (const SceneObject* r : e.active_scene().roots) dump(*r, out);
  return out;
}

// Templates in templates, overrides of fields and flags, references inside an instance.
void write_layered_scene(const AssetDir& dir) {
  dir.write("templates/Zone.json", R"({"name": "Zone", "components": [{"type": "BoxCollider", "isTrigger": true}],
      "children": [{"name": "Indicator", "components": [{"type": "Probe", "counter": 2, "other": "./"}]}]})");
  dir.write("templates/Bay.json", R"({"name": "Bay", "children": [{"template": "Zone", "name": "Left"},
      {"template": "Zone", "name": "Right", "position": [2, 0, 0]}]})");
  dir.write("scenes/S.json", R"({"objects": [
      {"template": "Bay", "name": "Bay1", "overrides": {"Left/Indicator": {"Probe.counter": 7, "active": false}}},
      {"template": "Bay", "name": "Bay2", "rotation": [0, 90, 0]},
      {"name": "Plain", "tag": "Player", "components": [{"type": "Probe", "other": "Bay2/Right"}],
       "children": [{"name": "Deep", "children": [{"template": "Zone", "name": "Inner"}]}]}]})");
}

TEST_F(EngineTest, CachedSceneLoadsTheSameObjectsAsAFreshParse) {
  AssetDir dir;
  write_layered_scene(dir);
  const std::string scene = (dir.root / "scenes/S.json").string();
  std::string fresh;
  {
    Engine e(dir.config());
    ASSERT_TRUE(e.load_scene_file(scene, "S"));
    ASSERT_TRUE(e.load_errors().empty()) << e.load_errors().front();
    // The reference text is taken and its engine destroyed before the second engine loads, so no
    // live object is shared between the two.
    fresh = dump_scene(e);
  }
  // Guards the comparison at the end: two dumps that had both lost the override, or were both
  // empty, would otherwise match.
  ASSERT_NE(fresh.find("Bay1/Left/Indicator tag=Untagged active=0"), std::string::npos) << fresh;
  ASSERT_NE(fresh.find("\"counter\":7"), std::string::npos) << "the override reached the field";

  Engine e(dir.config());
  ASSERT_TRUE(e.load_scene_file(scene, "S"));
  // A clone of a live object made from the shared spec, then the scene again from the cache.
  SceneObject* copy = e.instantiate(*e.find("Bay1"));
  ASSERT_NE(copy, nullptr);
  // The position comes from Bay's entry for Right, so the clone must carry what the template set
  // and not only names and components.
  EXPECT_EQ(copy->find_child("Right")->local_position(), (Vec3{2, 0, 0}));
  ASSERT_TRUE(e.load_scene_file(scene, "S"));
  EXPECT_TRUE(e.load_errors().empty());
  // If making or cloning the first set of objects had altered the cached data, or if the clone had
  // outlived the reload, the text would differ from the fresh parse.
  EXPECT_EQ(dump_scene(e), fresh);
}

TEST_F(EngineTest, AChangedSceneFileIsReadAgain) {
  AssetDir dir;
  dir.write("scenes/S.json", R"({"objects": [{"name": "Before"}]})");
  const std::string scene = (dir.root / "scenes/S.json").string();
  Engine e(dir.config());
  ASSERT_TRUE(e.load_scene_file(scene, "S"));
  ASSERT_NE(e.find("Before"), nullptr);
  // The new text is longer on purpose: the file's size changes even if both writes fall within the
  // same tick of the file system's clock.
  dir.write("scenes/S.json", R"({"objects": [{"name": "After, longer"}]})");
  ASSERT_TRUE(e.load_scene_file(scene, "S"));
  EXPECT_EQ(e.find("Before"), nullptr);
  EXPECT_NE(e.find("After, longer"), nullptr);
}

TEST_F(EngineTest, GameObjectSetActiveBinding) {
  AssetDir dir;
  dir.write("scenes/S.json", R"({"objects": [
      {"name": "Panel"},
      {"name": "Close", "components": [{"type": "Button", "onClick": [{"target": "Panel", "type": "GameObject", "op": "SetActive", "arg": false}]}]}]})");
  Engine e(dir.config());
  ASSERT_TRUE(e.load_scene_file((dir.root / "scenes/S.json").string(), "S"));
  ASSERT_TRUE(e.load_errors().empty()) << e.load_errors().front();
  e.find("Close")->get_component<Button>()->click();
  EXPECT_FALSE(e.find_any("Panel")->active_self());
}

TEST_F(EngineTest, QueuedChildOfDestroyedParentIsSafe) {
  Engine e;
  SceneObject* parent = e.create_object("P");
  SceneObject* child = e.create_object("C", parent);
  child->add_component<Probe>();
  e.destroy(parent);
  e.destroy(child);  // queued after its parent, freed with it
  // Both requests fall due in this one frame. Freeing the parent takes the child with it, and the
  // child's own entry, still in the queue, must then do nothing.
  e.step(kDt);
  EXPECT_EQ(e.object_count(), 0u);
}

namespace {
// Destroys another behaviour's object at once from its start.
class Killer : public Behaviour {
  TORVANE_TYPE(Killer)
 public:
  // A Ref, so the check in start holds even if the victim has already gone by then.
  Ref<SceneObject> victim;
  void start() override {
    if (victim) engine().destroy_immediate(victim.get());
  }
};
void Killer::reflect(TypeBuilder<Killer>& t) {
  t.field("victim", &Killer::victim);
}
TORVANE_REGISTER(Killer)
}  // namespace

TEST_F(EngineTest, DestroyImmediateInsideStartSkipsTheVictimsStart) {
  Engine e;
  // K is created before V so that its start comes first, while V's probe is still waiting for its
  // own.
  auto* k = e.create_object("K")->add_component<Killer>();
  SceneObject* v = e.create_object("V");
  v->add_component<Probe>();
  k->victim = v;
  journal().clear();
  e.step(kDt);
  EXPECT_EQ(std::count(journal().begin(), journal().end(), "V:start"), 0);
  // The probe had awoken on being added, so it gets its destroy hook exactly once although it
  // never started.
  EXPECT_EQ(std::count(journal().begin(), journal().end(), "V:destroy"), 1);
}

namespace {
// Notes its own enable changes and, at each, whether the object it watches is active in the
// hierarchy: what a hook sees in the middle of an activation walk.
class Watcher : public Behaviour {
  TORVANE_TYPE(Watcher)
 public:
  // A bare pointer read in every hook, so the watched object must outlive this one's last hook.
  // The test below moves C out of D before destroying D.
  SceneObject* watched = nullptr;
  void on_enable() override { note("enable"); }
  void on_disable() override { note("disable"); }
  void on_destroy() override { note("destroy"); }
  void note(const char* what) {
    std::string line = object()->name() + ":" + what;
    // Records the state of C at the moment of the hook. "B:disable(C off)" thus means the child's
    // state had changed before its parent's hook ran.
    if (watched) line += watched->active_in_hierarchy() ? "(C on)" : "(C off)";
    journal().push_back(line);
  }
};
void Watcher::reflect(TypeBuilder<Watcher>&) {}
TORVANE_REGISTER(Watcher)

// One step of a script of hierarchy changes on the tree A/B/C and D, with the hooks it must give
// and the objects left active in the hierarchy.
struct ActivityStep {
  const char* what;
  std::function<void(Engine&, std::map<std::string, SceneObject*>&)> run;
  std::vector<std::string> hooks;
  std::string active;  // names of the live objects active in the hierarchy, in A B C D order
};
}  // namespace

TEST_F(EngineTest, ActivityFollowsTogglesReparentsAndDestroys) {
  Engine e;
  std::map<std::string, SceneObject*> o;
  o["A"] = e.create_object("A");
  o["B"] = e.create_object("B", o["A"]);
  o["C"] = e.create_object("C", o["B"]);
  o["D"] = e.create_object("D");
  // C watches nothing, so its own lines carry no suffix. The key "C" is already in the map, so the
  // look-up adds nothing while the loop runs.
  for (auto& [name, obj] : o) obj->add_component<Watcher>()->watched = name == "C" ? nullptr : o["C"];
  e.step(kDt);
  // These helpers return the action instead of doing it, so the table can be built first and run
  // step by step later.
  auto off = [](const char* n) { return [n](Engine&, auto& o) { o[n]->set_active(false); }; };
  auto on = [](const char* n) { return [n](Engine&, auto& o) { o[n]->set_active(true); }; };
  auto move = [](const char* n, const char* to) {
    return [n, to](Engine&, auto& o) { o[n]->set_parent(to ? o[to] : nullptr); };
  };
  // The "(C on)" and "(C off)" marks pin the order of work: activity is settled for the whole
  // subtree first, then hooks run from the top down. In the first step C already reads as off
  // while B is being disabled. An object whose activity does not change gets no hook, which is why
  // "B on under an inactive A" expects none.
  const std::vector<ActivityStep> script = {
      {"B off takes C with it", off("B"), {"B:disable(C off)", "C:disable"}, "AD"},
      {"A off above an inactive B", off("A"), {"A:disable(C off)"}, "D"},
      {"B on under an inactive A", on("B"), {}, "D"},
      {"B moved under D", move("B", "D"), {"B:enable(C on)", "C:enable"}, "BCD"},
      {"C moved under the inactive A", move("C", "A"), {"C:disable"}, "BD"},
      {"A on brings C back", on("A"), {"A:enable(C on)", "C:enable"}, "ABCD"},
      {"C off and on",
       [](Engine&, auto& o) {
         // Two changes without a frame in between still give two hooks; they are not merged into
         // no change.
         o["C"]->set_active(false);
         o["C"]->set_active(true);
       },
       {"C:disable", "C:enable"},
       "ABCD"},
      {"C to the root while A is off",
       [](Engine&, auto& o) {
         // C is A's child by now, so it goes off with A and comes back on once it hangs from the
         // root, where nothing inactive is above it.
         o["A"]->set_active(false);
         o["C"]->set_parent(nullptr);
       },
       {"A:disable(C off)", "C:disable", "C:enable"},
       "BCD"},
      {"D destroyed with B",
       [](Engine& e, auto& o) { e.destroy_immediate(o["D"]); },
       {"D:disable(C on)", "B:disable(C on)", "B:destroy(C on)", "D:destroy(C on)"},
       "C"},
  };
  for (const auto& step : script) {
    journal().clear();
    step.run(e, o);
    EXPECT_EQ(journal(), step.hooks) << step.what;
    std::string active;
    for (const char* n : {"A", "B", "C", "D"}) {
      // Looked up by name and not through the map, whose pointers to B and D are no longer valid
      // after the last step. A null result means the object is gone.
      SceneObject* x = e.find_any(n);
      if (!x) continue;
      bool walked = true;  // the definition: the own flag and every ancestor's
      for (SceneObject* p = x; p; p = p->parent()) walked = walked && p->active_self();
      // Checks the engine's answer against the walk up the parents, so a stored activity value
      // that went stale after a move would fail here, with step and object named.
      EXPECT_EQ(x->active_in_hierarchy(), walked) << step.what << ": " << n;
      if (walked) active += n;
    }
    EXPECT_EQ(active, step.active) << step.what;
  }
}

namespace {
struct KindRecorder : platform::EventListener {
  std::vector<std::string> kinds;
  // Keeps the kind alone, because the test is about which events arrive and in what order, not
  // about their contents.
  void on_event(const platform::Event& e) override { kinds.push_back(e.kind); }
};
}  // namespace

TEST(EventLogListener, HearsEveryEventAsRecordedEvenWhenNothingIsKept) {
  platform::Engine engine;
  // Storing is switched off but listeners are still told, so the test can tell hearing an event
  // from keeping it.
  engine.events().set_keep_in_memory(false);
  KindRecorder heard;
  engine.events().add_listener(&heard);
  engine.events().add_listener(&heard);  // once is enough
  engine.events().record("audio", {{"clip", "Horn"}});
  engine.step(1.0 / 60);
  // Changing the scale records an event by itself. The step before it adds none, so exactly two
  // kinds are expected.
  engine.set_time_scale(0.5f);
  EXPECT_EQ(heard.kinds, (std::vector<std::string>{"audio", "time scale changed"}));
  EXPECT_TRUE(engine.events().events().empty());

  // One removal must be enough although the listener was added twice. It is taken out while both
  // objects are alive, since it is declared after the engine and destroyed first.
  engine.events().remove_listener(&heard);
  engine.events().record("audio", {{"clip", "Horn"}});
  EXPECT_EQ(heard.kinds.size(), 2u);
}

namespace {
// What the active camera is by definition: the scene walk, highest depth, first on a tie.
const Camera* walked_active_camera(const Engine& e) {
  const Camera* best = nullptr;
  for (const Camera* c : e.find_objects_of_type<Camera>())
    if (c->enabled() && (!best || c->depth > best->depth)) best = c;
  return best;
}
}  // namespace

// The engine keeps its cameras in a list by creation; the choice must still follow the scene.
TEST(CameraActive, FollowsDepthThenSceneOrderThroughChanges) {
  Engine e;
  std::map<std::string, SceneObject*> o;
  o["Late"] = e.create_object("Late");
  o["Rig"] = e.create_object("Rig");
  // Being Rig's child puts Eye between Late and Other in the scene walk, so the order here is
  // Late, Eye, Other.
  o["Eye"] = e.create_object("Eye", o["Rig"]);
  o["Other"] = e.create_object("Other");
  std::map<std::string, Camera*> cam;
  // Created in reverse scene order, so creation order alone picks the wrong one on a tie.
  for (const char* n : {"Other", "Eye", "Late"}) cam[n] = o[n]->add_component<Camera>();
  e.step(kDt);
  struct Step {
    const char* what;
    std::function<void()> run;
    const char* expected;  // object name of the camera seen through, or "" for none
  };
  // The steps add up. Other's camera keeps its depth of 2 but stays disabled from the third step
  // on, so it plays no further part, while Eye moves beneath its object.
  const std::vector<Step> script = {
      {"all at depth 0: the first in the scene", [] {}, "Late"},
      {"a higher depth wins wherever it stands", [&] { cam["Other"]->depth = 2; }, "Other"},
      {"disabled is passed over", [&] { cam["Other"]->set_enabled(false); }, "Late"},
      {"an inactive ancestor hides it", [&] { o["Late"]->set_active(false); }, "Eye"},
      {"moved after Other in the scene", [&] { o["Eye"]->set_parent(o["Other"]); }, "Eye"},
      {"a second camera on the same object comes after the first",
       [&] {
         o["Late"]->set_active(true);
         // Both cameras now sit on an object named "Late", so the name cannot tell them apart; the
         // pointer comparison with the walk does.
         cam["Late2"] = o["Late"]->add_component<Camera>();
       },
       "Late"},
      {"a survivor comes after the scene's roots", [&] { e.dont_destroy_on_load(o["Late"]); }, "Eye"},
      {"destroyed cameras are gone",
       [&] {
         // Eye became Other's child in an earlier step and goes with it. Late then takes its two
         // cameras along, which leaves none.
         e.destroy_immediate(o["Other"]);
         e.destroy_immediate(o["Late"]);
       },
       ""},
  };
  for (const auto& step : script) {
    step.run();
    const Camera* chosen = Camera::active(e);
    // The pointer check proves agreement with the definition, and the name check after it guards
    // against both sides being wrong in the same way.
    EXPECT_EQ(chosen, walked_active_camera(e)) << step.what;
    EXPECT_EQ(chosen ? chosen->object()->name() : "", step.expected) << step.what;
  }
}

// The runner's `Class.field` look-up is remembered between script lines; every change to the
// scene's shape must still be seen at once.
TEST(FindLiveComponent, SeesEveryChangeBetweenLookups) {
  Engine e;
  SceneObject* a = e.create_object("A");
  SceneObject* b = e.create_object("B");
  SceneObject* holder = e.create_object("Holder");
  Probe* pa = a->add_component<Probe>();
  Probe* pb = b->add_component<Probe>();
  // The journal is not read here, and this test has no fixture to clear it, so the probes are kept
  // silent.
  pa->recording = pb->recording = false;
  e.step(kDt);
  struct Step {
    const char* what;
    std::function<void()> run;
    const char* expected;  // object holding the Probe found, "" for none
  };
  // Each step changes one thing about the scene after the previous look-up has been answered, so a
  // remembered answer would now be stale. If no Probe is live, the first one in the scene is still
  // returned: with A's disabled and B inactive, the answer is A.
  const std::vector<Step> script = {
      {"the first in the scene", [] {}, "A"},
      {"a disabled one is passed over", [&] { pa->set_enabled(false); }, "B"},
      {"with none live, the first found", [&] { b->set_active(false); }, "A"},
      {"enabled again", [&] { pa->set_enabled(true); }, "A"},
      {"B active again, still second", [&] { b->set_active(true); }, "A"},
      {"B put first", [&] { b->set_sibling_index(0); }, "B"},
      {"B under an inactive holder", [&] { holder->set_active(false), b->set_parent(holder); }, "A"},
      {"the holder active, after A", [&] { holder->set_active(true); }, "A"},
      {"A kept across scenes comes after the scene's roots", [&] { e.dont_destroy_on_load(a); }, "B"},
      {"a new one on a new object before the others",
       [&] {
         SceneObject* c = e.create_object("C");
         // Moved to the front before its Probe is added, so the new component comes first in the
         // scene although it was created last.
         c->set_sibling_index(0);
         c->add_component<Probe>()->recording = false;
       },
       "C"},
      {"destroyed",
       [&] {
         // The variable that held C was local to the earlier step, so the object is found again by
         // name.
         e.destroy_immediate(e.find("C"));
         // B hangs under the holder by now and is destroyed with it; A, kept across scenes, needs
         // a call of its own.
         e.destroy_immediate(holder);
         e.destroy_immediate(a);
       },
       ""},
  };
  for (const auto& step : script) {
    step.run();
    // Asked again after every step by type name alone. The result may be null, as in the last
    // step, where no Probe is left.
    Component* found = e.find_live_component("Probe");
    EXPECT_EQ(found ? found->object()->name() : "", step.expected) << step.what;
  }
}
