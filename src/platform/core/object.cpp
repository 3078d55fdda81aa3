// Object ids and the live set.
#include "platform/core/object.h"

#include <cstddef>
#include <vector>

namespace platform {
namespace {
uint64_t g_next_id = 1;
}  // namespace

struct LiveBits {
  static void set(uint64_t id, bool alive) {
    // Never freed: an object destroyed during static destruction still clears its bit.
    static auto* bits = new std::vector<uint64_t>;
    std::size_t word = static_cast<std::size_t>(id >> 6);
    if (word >= bits->size()) {
      if (!alive) return;
      bits->resize(word + 1 + word / 2, 0);
      Object::live_words_ = bits->data();
      Object::live_word_count_ = bits->size();
    }
    uint64_t mask = uint64_t{1} << (id & 63);
    (*bits)[word] = alive ? ((*bits)[word] | mask) : ((*bits)[word] & ~mask);
  }
};

Object::Object() : id_(g_next_id++) {
  LiveBits::set(id_, true);
}
Object::~Object() {
  LiveBits::set(id_, false);
}
void Object::mark_dead() {
  LiveBits::set(id_, false);
}

}  // namespace platform
