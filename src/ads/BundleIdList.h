// The package ids the cross-promotion rotation has picked, shared through the newest list.
#pragma once
#include <string>
#include <vector>

#include "platform/core/behaviour.h"

class BundleIdList : public platform::Behaviour {
  TORVANE_TYPE(BundleIdList)
 public:
  static BundleIdList* instance;
  std::vector<std::string> urls;           // picked for display; never cleared while this lives
  std::vector<std::string> onlyOnDisplay;  // picked and on display; an id leaves when tapped

  void awake() override;
  void on_destroy() override;
};
