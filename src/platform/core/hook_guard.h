// Runs a behaviour's hook so that no exception crosses the frame loop: a failing hook is logged
// with its type and object, and the frame goes on. The engine and the physics step share it.
#pragma once
#include <exception>
#include <string>

#include "platform/core/behaviour.h"
#include "platform/core/engine.h"

namespace platform::detail {

template <class F>
void guarded(Engine& e, const Behaviour* b, const char* hook, F&& f) {
  try {
    f();
  } catch (const std::exception& ex) {
    e.log().error(std::string(hook) + " of " + b->type().name + " on " + (b->object() ? b->object()->path() : "?") +
                  " threw: " + ex.what());
  }
}

}  // namespace platform::detail
