// The ad facade: every place in the game that wants an ad, a rating or a store page asks here.
//
// Every operation returns at once and reports nothing back; each records an "ads facade" event
// {"op", "result"} so a run's log shows what was asked for and what came of it.
#pragma once
#include <string>

class AddsCalling {
 public:
  static void Show_Ads();
  static void Show_Rewarded_Ads();
  static void Show_Rating();
  static void More_Games();
  static void Top_Banner();
  static void Pannels_Banner();
  static void Remove_Banner();
  static void Open_PrivacyPolicy();
  static void Amazon_Show_Ads();

  // The store page of the running app in the current flavour ("AmazonAds"): the Amazon app-page
  // prefix ("store.amazon_app_link", ends in "?p=") or the Google Play details endpoint
  // ("store.google_play_details") with "?id=", followed by "app.identifier" (default: the
  // flavour's package id from AddIds).
  static std::string StorePageLink();
};
