// The Measurement Protocol query strings of screen-view and event hits, built from fixed pieces.
#pragma once
#include <string>
#include <string_view>

namespace analytics {

// Who sends a hit: the sender's identity fields, copied as they are when the hit is built.
struct HitIdentity {
  std::string propertyID;
  std::string bundleID;
  std::string appName;
  std::string appVersion;
  std::string screenRes;
  std::string clientID;
};

// The collector's own escaping, which differs from form escaping: space is "+", control and
// non-ASCII bytes and a fixed set of punctuation become "%xx" with lower-case hex, and every
// other byte ("(", "-", "~", ...) passes unchanged.
std::string escape_hit_text(std::string_view text);

// Endpoint + "/collect?" + the parameters in the collector's order. `sr`, `tid`, `aid` and `av`
// go out exactly as held; `an`, `cid` and the titles are escaped.
std::string screen_view_url(std::string_view endpoint, const HitIdentity& id, std::string_view title);
std::string event_url(std::string_view endpoint, const HitIdentity& id, std::string_view category,
                      std::string_view action);

}  // namespace analytics
