// Liveness for everything the scene owns: each object and component gets an id that is never
// reused, so a reference kept past a destroy is seen as empty instead of dangling.
#pragma once
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  uint64_t id() const { return id_; }
  // False from the moment the object is destroyed (immediately or at end of frame).
  bool is_alive() const { return is_alive_id(id_); }

  // Inline: every reference read asks it, many times a frame.
  static bool is_alive_id(uint64_t id) {
    const std::size_t word = static_cast<std::size_t>(id >> 6);
    return id != 0 && word < live_word_count_ && (live_words_[word] >> (id & 63) & 1) != 0;
  }

 protected:
  // Called by the engine when the object dies; references to it read empty from then on.
  void mark_dead();
  friend class Engine;

 private:
  friend struct LiveBits;
  // One bit per id ever handed out (ids are never reused): liveness is a shift and a mask rather
  // than a hash look-up. A plain pointer and count, set before any initialiser runs, so a static
  // initialiser may make objects too and a read needs no first-use check.
  static inline const uint64_t* live_words_ = nullptr;
  static inline std::size_t live_word_count_ = 0;
  uint64_t id_;
};

// A checked reference: reads as null once the object it points to has been destroyed.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : ptr_(p), id_(p ? static_cast<const Object*>(p)->id() : 0) {}
  template <class U>
  Ref(const Ref<U>& o) : Ref(static_cast<T*>(o.get())) {}

  T* get() const { return ptr_ && Object::is_alive_id(id_) ? ptr_ : nullptr; }
  explicit operator bool() const { return get() != nullptr; }
  T* operator->() const {
    T* p = get();
    assert(p && "Ref is empty or its object was destroyed: test the reference before using it");
    return p;
  }
  T& operator*() const { return *operator->(); }
  operator T*() const { return get(); }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* o) const { return get() == o; }

 private:
  T* ptr_ = nullptr;
  uint64_t id_ = 0;
};

}  // namespace platform
