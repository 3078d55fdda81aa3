// URL escaping and the sequence wait of web requests; the clients themselves belong to the host
// (platform/services/host_services.h).
#include "platform/services/web.h"

#include "platform/core/engine.h"

namespace platform {
namespace {

// Escapes text for URLs through one byte loop, whose callers differ only in what a space becomes,
// and builds the wait that holds a sequence until its web request is done.
std::string escape(std::string_view text, const char* space) {
  static const char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size() * 3);
  // Unsigned keeps both hex indexes within 0 to 15: byte 0xc3 gives 12 and 3, so "%c3".
  for (unsigned char c : text) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '_' || c == '.' || c == '*';
    if (plain) {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += space;
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 0xf];
    }
  }
  return out;
}

}  // namespace

std::string url_escape(std::string_view text) {
  return escape(text, "+");
}

std::string url_escape_component(std::string_view text) {
  return escape(text, "%20");
}

SequenceAwaiter wait_request(std::shared_ptr<WebRequest> request) {
  SequenceAwaiter a;
  a.wait.kind = SequenceWait::Kind::Request;
  // The lambda shares ownership, so the request outlives the caller's pointer; a null request
  // counts as done at once.
  a.wait.condition = [request = std::move(request)] { return !request || request->is_done(); };
  Engine* e = Engine::current_or_null();
  a.wait.after_frame = e ? e->frame_count() : 0;
  return a;
}

}  // namespace platform
