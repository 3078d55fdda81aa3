// The physics step: trigger contacts between colliders, found after each fixed_update pass.
// The engine's frame loop calls Engine::physics_step(); the step itself lives with the colliders.
#include <algorithm>
#include <unordered_map>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/hook_guard.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"

namespace platform {

namespace {
SceneObject* body_of(SceneObject* o) {
  for (SceneObject* cur = o; cur; cur = cur->parent())
    if (cur->get_component<Rigidbody>()) return cur;
  return nullptr;
}
bool collider_live(const BoxCollider* c) {
  return c && c->enabled() && c->object() && c->object()->active_in_hierarchy();
}
}  // namespace

void Engine::physics_step() {
  // Colliders destroyed since the last step leave dead references behind.
  colliders_.erase(std::remove_if(colliders_.begin(), colliders_.end(), [](const Ref<BoxCollider>& c) { return !c; }),
                   colliders_.end());
  std::vector<BoxCollider*> live;
  live.reserve(colliders_.size());
  for (auto& r : colliders_)
    if (BoxCollider* c = r.get(); collider_live(c)) live.push_back(c);
  std::vector<std::pair<uint64_t, uint64_t>> now;
  for (BoxCollider* a : live) {
    SceneObject* body = body_of(a->object());
    if (!body) continue;
    for (BoxCollider* b : live) {
      if (a == b || (!a->isTrigger && !b->isTrigger)) continue;
      SceneObject* other_body = body_of(b->object());
      if (other_body == body) continue;  // parts of one body never touch themselves
      // A pair of two bodies is found from both sides; keep one.
      if (other_body && b->id() < a->id()) continue;
      if (a->overlaps(*b)) now.emplace_back(std::min(a->id(), b->id()), std::max(a->id(), b->id()));
    }
  }
  std::sort(now.begin(), now.end());
  now.erase(std::unique(now.begin(), now.end()), now.end());

  std::unordered_map<uint64_t, BoxCollider*> by_id;
  for (auto& r : colliders_)
    if (BoxCollider* c = r.get()) by_id[c->id()] = c;

  auto deliver = [&](uint64_t ida, uint64_t idb, bool enter) {
    auto ia = by_id.find(ida), ib = by_id.find(idb);
    if (ia == by_id.end() || ib == by_id.end()) return;
    Ref<BoxCollider> a = ia->second, b = ib->second;
    auto send = [&](Ref<BoxCollider> self, Ref<BoxCollider> other) {
      if (!self || !other) return;
      std::vector<SceneObject*> targets{self->object()};
      if (SceneObject* body = body_of(self->object()); body && body != self->object()) targets.push_back(body);
      for (SceneObject* t : targets) {
        Ref<SceneObject> tr = t;
        for (Behaviour* beh : t->get_components<Behaviour>()) {
          if (!tr || !other) return;
          if (!(beh->type().hooks & kHookTrigger) || !beh->is_active_and_enabled()) continue;
          BoxCollider& oc = *other.get();
          if (enter)
            detail::guarded(*this, beh, "on_trigger_enter", [&] { beh->on_trigger_enter(oc); });
          else
            detail::guarded(*this, beh, "on_trigger_exit", [&] { beh->on_trigger_exit(oc); });
        }
      }
    };
    send(a, b);
    send(b, a);
  };

  auto old = contacts_;
  contacts_ = now;
  // Exits first, then enters, each in id order. A contact whose collider was disabled or whose
  // object was deactivated is dropped without an exit.
  for (auto& p : old) {
    if (std::binary_search(now.begin(), now.end(), p)) continue;
    auto ia = by_id.find(p.first), ib = by_id.find(p.second);
    if (ia == by_id.end() || ib == by_id.end() || !collider_live(ia->second) || !collider_live(ib->second)) continue;
    deliver(p.first, p.second, false);
  }
  for (auto& p : now)
    if (!std::binary_search(old.begin(), old.end(), p)) deliver(p.first, p.second, true);
}

void BoxCollider::on_attached() {
  engine().colliders_.push_back(this);
}

}  // namespace platform
