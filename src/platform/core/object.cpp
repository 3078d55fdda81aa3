// Object ids and the live set.
#include "platform/core/object.h"

#include <unordered_set>

namespace platform {
namespace {
uint64_t g_next_id = 1;
std::unordered_set<uint64_t>& live() {
  static std::unordered_set<uint64_t> s;
  return s;
}
}  // namespace

Object::Object() : id_(g_next_id++) {
  live().insert(id_);
}
Object::~Object() {
  live().erase(id_);
}
void Object::mark_dead() {
  live().erase(id_);
}
bool Object::is_alive_id(uint64_t id) {
  return id != 0 && live().count(id) != 0;
}

}  // namespace platform
