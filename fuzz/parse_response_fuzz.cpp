// Fuzzes the cross-promotion descriptor parser with arbitrary downloaded text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "crosspromo/MoreAppsHandler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto desc = MoreAppsHandler::parseResponse(text);
  // What the display cycle relies on: the count is the number of items it may index.
  if (desc && (desc->AppsCount < 0 || static_cast<size_t>(desc->AppsCount) != desc->Items.size()))
    __builtin_trap();
  return 0;
}
