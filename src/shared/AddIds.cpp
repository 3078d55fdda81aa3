// Build and account identifiers, each looked up in the live engine's settings when asked for.
#include "shared/AddIds.h"

#include "platform/core/engine.h"
#include "platform/core/settings.h"
#include "platform/services/device.h"

namespace {

// Looked up again on each call and null when no engine is current, so the accessors can be called
// at any time and then give an empty string or 0.
platform::Settings* settings() {
  platform::Engine* e = platform::Engine::current_or_null();
  return e ? &e->service<platform::Settings>() : nullptr;
}

// The field becomes a settings key with a prefix: "AppName" reads "addids.AppName".
std::string text(const char* field) {
  platform::Settings* s = settings();
  return s ? s->get_string(std::string("addids.") + field) : std::string();
}

int number(const char* field) {
  platform::Settings* s = settings();
  return s ? s->get_int(std::string("addids.") + field) : 0;
}

// The keystore lives under the application's data folder; the setting holds the relative part.
std::string in_data_folder(const char* field) {
  // An empty setting gives an empty path, not the bare data folder. The slash is added only if
  // needed: "/data" or "/data/" with "keys/k" both give "/data/keys/k". An empty data folder
  // leaves the relative path as it is.
  platform::Engine* e = platform::Engine::current_or_null();
  std::string rel = text(field);
  if (!e || rel.empty()) return std::string();
  std::string dir = e->device().data_dir();
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir + rel;
}

}  // namespace

std::string AddIds::MediationKey() {
  return text("MediationKey");
}
std::string AddIds::MediationAdmob() {
  return text("MediationAdmob");
}
std::string AddIds::propertyID() {
  return text("propertyID");
}
std::string AddIds::MoreGamesURL() {
  return text("MoreGamesURL");
}
std::string AddIds::AppName() {
  return text("AppName");
}
std::string AddIds::Package() {
  return text("Package");
}
std::string AddIds::Version() {
  return text("Version");
}
int AddIds::Bundle() {
  // Without an engine this is 0, which a caller cannot tell from a stored 0.
  return number("Bundle");
}
std::string AddIds::KeyPass() {
  return text("KeyPass");
}
std::string AddIds::KeyPath() {
  // The setting is named KeyFile, not KeyPath, because it holds only the part below the data
  // folder.
  return in_data_folder("KeyFile");
}
std::string AddIds::AdmobBannerId_Amazon() {
  return text("AdmobBannerId_Amazon");
}
std::string AddIds::AdmobInterstitialId_Amazon() {
  return text("AdmobInterstitialId_Amazon");
}
std::string AddIds::AppID() {
  return text("AppID");
}
std::string AddIds::InterstitialZoneID() {
  return text("InterstitialZoneID");
}
std::string AddIds::ChartboostSig() {
  return text("ChartboostSig");
}
std::string AddIds::AmazonPropertyID() {
  return text("AmazonPropertyID");
}
std::string AddIds::AAppName() {
  // Read under its own key with no fallback: if it is unset, the value of AppName is not used
  // instead. The same goes for the other accessors that have a counterpart without the leading A.
  return text("AAppName");
}
std::string AddIds::APackage() {
  return text("APackage");
}
std::string AddIds::AVersion() {
  return text("AVersion");
}
int AddIds::ABundle() {
  return number("ABundle");
}
std::string AddIds::nutralbuild() {
  return text("nutralbuild");
}
std::string AddIds::AKeyPass() {
  return text("AKeyPass");
}
std::string AddIds::AKeyPath() {
  // Joined to the data folder in the same way as KeyPath, from a separate setting.
  return in_data_folder("AKeyFile");
}
