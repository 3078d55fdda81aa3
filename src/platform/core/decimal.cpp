// Whole-text decimal numbers; see decimal.h.
#include "platform/core/decimal.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <string>
#include <system_error>

namespace platform {

namespace {

#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
template <class T>
bool parse(std::string_view text, T& out) {
  T v{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return false;
  out = v;
  return true;
}
#else
// strtod reads more than from_chars does (leading space, '+', hexadecimal): those are refused
// before it sees them, so both builds take the same texts.
template <class T>
bool parse(std::string_view text, T& out) {
  if (text.empty()) return false;
  std::string_view body = text[0] == '-' ? text.substr(1) : text;
  if (body.empty()) return false;
  const char c = body[0];
  const bool digit_start = (c >= '0' && c <= '9') || c == '.';
  if (!digit_start && c != 'i' && c != 'I' && c != 'n' && c != 'N') return false;
  if (body.size() > 1 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X')) return false;
  const std::string copy(text);
  char* end = nullptr;
  errno = 0;
  const T v = sizeof(T) == sizeof(float) ? static_cast<T>(std::strtof(copy.c_str(), &end))
                                         : static_cast<T>(std::strtod(copy.c_str(), &end));
  if (end != copy.c_str() + copy.size() || errno == ERANGE) return false;
  out = v;
  return true;
}
#endif

}  // namespace

bool parse_decimal(std::string_view text, double& out) {
  return parse(text, out);
}
bool parse_decimal(std::string_view text, float& out) {
  return parse(text, out);
}

}  // namespace platform
