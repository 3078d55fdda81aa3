// Object ids and the live set.
#include "platform/core/object.h"

#include <cstddef>
#include <vector>

namespace platform {
namespace {
uint64_t g_next_id = 1;
// One bit per id ever handed out (ids are never reused): liveness is checked on every reference
// read, so it is a shift and a mask rather than a hash look-up.
std::vector<uint64_t>& live() {
  static std::vector<uint64_t> bits;
  return bits;
}
void set_live(uint64_t id, bool alive) {
  std::vector<uint64_t>& bits = live();
  std::size_t word = static_cast<std::size_t>(id >> 6);
  if (word >= bits.size()) {
    if (!alive) return;
    bits.resize(word + 1 + word / 2, 0);
  }
  uint64_t mask = uint64_t{1} << (id & 63);
  bits[word] = alive ? (bits[word] | mask) : (bits[word] & ~mask);
}
}  // namespace

Object::Object() : id_(g_next_id++) {
  set_live(id_, true);
}
Object::~Object() {
  set_live(id_, false);
}
void Object::mark_dead() {
  set_live(id_, false);
}
bool Object::is_alive_id(uint64_t id) {
  const std::vector<uint64_t>& bits = live();
  std::size_t word = static_cast<std::size_t>(id >> 6);
  return id != 0 && word < bits.size() && (bits[word] >> (id & 63) & 1) != 0;
}

}  // namespace platform
