// Build and account identifiers of both store flavours, read from the deployment settings.
//
// Each field is an accessor with the field's name (AddIds::propertyID()): the values come from the
// settings ("addids.<field>") of the live engine, so no identifier or password is compiled in, and
// the keystore passwords may name an environment variable (see platform/settings.h).
#pragma once
#include <string>

class AddIds {
 public:
  static std::string MediationKey();
  static std::string MediationAdmob();
  static std::string propertyID();
  static std::string MoreGamesURL();
  static std::string AppName();
  static std::string Package();
  static std::string Version();
  static int Bundle();
  static std::string KeyPass();
  // The data folder joined with "addids.KeyFile".
  static std::string KeyPath();
  static std::string AdmobBannerId_Amazon();
  static std::string AdmobInterstitialId_Amazon();
  static std::string AppID();
  static std::string InterstitialZoneID();
  // A public app id, fixed per account; placeholder of its form.
  static constexpr const char* ChartbostApp = "000000000000000000000000";
  // The app signature authenticates requests, so it is a secret like the keystore passwords.
  static std::string ChartboostSig();
  static std::string AmazonPropertyID();
  static std::string AAppName();
  static std::string APackage();
  static std::string AVersion();
  static int ABundle();
  static std::string nutralbuild();
  static std::string AKeyPass();
  // The data folder joined with "addids.AKeyFile".
  static std::string AKeyPath();
};
