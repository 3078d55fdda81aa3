// The Measurement Protocol query strings of screen-view and event hits, built from fixed pieces.
#include "analytics/MeasurementHit.h"

namespace analytics {
namespace {

// Builds the whole request URL of a hit by appending fixed parameter text and identity fields in
// one set order. Both URL builders start from head(), which stops after the av value, so each must
// add its own parameters beginning with "&" before closing with kTail. Free text goes through
// escape_hit_text() on the way in; no state is kept between calls.
bool is_reserved(unsigned char c) {
  static constexpr std::string_view kReserved = "@&;:<>=?\"'/\\!#%+$,{}|^[]`";
  return c < 0x20 || c > 0x7E || kReserved.find(static_cast<char>(c)) != std::string_view::npos;
}

// Everything up to and including "&_v=ma1b3&" is shared by both hit kinds.
std::string head(std::string_view endpoint, const HitIdentity& id, std::string_view hit_type) {
  std::string url;
  url.reserve(256);
  url += endpoint;
  url += "/collect?v=1&ul=en-us&t=";
  url += hit_type;
  url += "&sr=";
  url += id.screenRes;
  url += "&an=";
  url += escape_hit_text(id.appName);
  url += "&a=448166238&tid=";
  url += id.propertyID;
  url += "&aid=";
  url += id.bundleID;
  url += "&cid=";
  url += escape_hit_text(id.clientID);
  url += "&_u=.sB&av=";
  url += id.appVersion;
  return url;
}

constexpr std::string_view kTail = "&qt=2500&z=185";

}  // namespace

std::string escape_hit_text(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  // Worst case: every byte becomes three, so the output never has to grow again.
  out.reserve(text.size() * 3);
  for (char ch : text) {
    // The shifts below need an unsigned value: byte 0xC3 gives indices 12 and 3, hence "%c3",
    // while a negative char would index before kHex.
    const auto c = static_cast<unsigned char>(ch);
    if (c == ' ') {
      // A literal "+" is reserved and becomes "%2b", so it stays distinct from a space: "a + b"
      // gives "a+%2b+b".
      out += '+';
    } else if (is_reserved(c)) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += ch;
    }
  }
  return out;
}

std::string screen_view_url(std::string_view endpoint, const HitIdentity& id, std::string_view title) {
  std::string url = head(endpoint, id, "appview");
  url += "&_v=ma1b3&cd=";
  url += escape_hit_text(title);
  url += kTail;
  return url;
}

std::string event_url(std::string_view endpoint, const HitIdentity& id, std::string_view category,
                      std::string_view action) {
  std::string url = head(endpoint, id, "event");
  url += "&_v=ma1b3&ec=";
  url += escape_hit_text(category);
  url += "&ea=";
  url += escape_hit_text(action);
  url += kTail;
  return url;
}

}  // namespace analytics
