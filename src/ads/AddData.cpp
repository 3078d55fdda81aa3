// The ad settings asset: assets/resources/AddsDataSetting.json, {"type": "AddData", "AddsTemplate": NAME}.
#include "ads/AddData.h"

#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/core/engine.h"

AddData* AddData::instance = nullptr;

AddData* AddData::Instance() {
  if (instance) return instance;
  platform::Engine* e = platform::Engine::current_or_null();
  if (!e) return nullptr;
  std::ifstream f(e->asset_path("resources/AddsDataSetting.json"));
  if (!f) return nullptr;
  std::stringstream ss;
  ss << f.rdbuf();
  auto j = nlohmann::json::parse(ss.str(), nullptr, false);
  if (!j.is_object() || j.value("type", "") != "AddData") {
    e->log().error("AddData: resources/AddsDataSetting.json is not an AddData");
    return nullptr;
  }
  // Lives for the rest of the run, like a loaded asset.
  static std::unique_ptr<AddData> held;
  held = std::make_unique<AddData>();
  held->AddsTemplate = j.value("AddsTemplate", "");
  instance = held.get();
  return instance;
}
