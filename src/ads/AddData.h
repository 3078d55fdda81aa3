// The settings asset that names the ad bootstrap's template.
#pragma once
#include <string>

class AddData {
 public:
  // The stored template that carries the `Adds` bootstrap.
  std::string AddsTemplate;

  static AddData* instance;
  // Loads "AddsDataSetting" from the built-in resources while none is held; null when it is
  // missing or is not an AddData.
  static AddData* Instance();
};
