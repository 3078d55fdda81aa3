// The poster of the in-house full-screen ad: one of the maker's other games, whose store page a
// tap on the poster opens.
#pragma once
#include <string>

#include "platform/core/behaviour.h"

class InHousePoster : public platform::Behaviour {
  TORVANE_TYPE(InHousePoster)
 public:
  std::string packageId;  // the promoted game's package identifier
  std::string link;       // the store page last opened

  void Open();
};
