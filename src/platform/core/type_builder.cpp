// JSON readers for the vector and colour field kinds.
#include "platform/core/type_builder.h"

namespace platform {
namespace {
// Reads short JSON number lists into vectors and colours. numbers checks the length and each
// element and writes floats to the caller's array, which needs room for max_n; the converters
// differ in the count they ask for and the type they fill. They assign v after the whole list has
// passed, so a bad list leaves the old value in place.
bool numbers(const nlohmann::json& j, size_t min_n, size_t max_n, float* out, std::string& e) {
  const auto* list = j.get_ptr<const nlohmann::json::array_t*>();
  if (!list || list->size() < min_n || list->size() > max_n) {
    e = "expected a list of " + std::to_string(min_n) + (min_n != max_n ? " to " + std::to_string(max_n) : "") +
        " numbers";
    return false;
  }
  // Read straight from the value: every pose and colour of a scene comes through here.
  for (size_t i = 0; i < list->size(); ++i) {
    const nlohmann::json& x = (*list)[i];
    double d = 0;
    if (const auto* f = x.get_ptr<const nlohmann::json::number_float_t*>())
      d = *f;
    else if (const auto* u = x.get_ptr<const nlohmann::json::number_unsigned_t*>())  // before: it is an integer too
      d = static_cast<double>(*u);
    else if (const auto* n = x.get_ptr<const nlohmann::json::number_integer_t*>())
      d = static_cast<double>(*n);
    else {
      e = "element " + std::to_string(i) + " is not a number";
      return false;
    }
    // The negated comparison also refuses NaN, which compares false with everything. 1e39 is
    // refused because float ends near 3.4e38.
    if (!(std::fabs(d) <= std::numeric_limits<float>::max())) {
      e = "element " + std::to_string(i) + " is out of range";
      return false;
    }
    out[i] = static_cast<float>(d);
  }
  return true;
}
}  // namespace

bool json_to_vec2(const nlohmann::json& j, Vec2& v, std::string& e) {
  float f[2];
  if (!numbers(j, 2, 2, f, e)) return false;
  v = {f[0], f[1]};
  return true;
}

bool json_to_vec3(const nlohmann::json& j, Vec3& v, std::string& e) {
  float f[3];
  if (!numbers(j, 3, 3, f, e)) return false;
  v = {f[0], f[1], f[2]};
  return true;
}

bool json_to_color(const nlohmann::json& j, Color& v, std::string& e) {
  // Alpha keeps its 1 when three numbers are given: [1, 0, 0] becomes {1, 0, 0, 1}.
  float f[4] = {1, 1, 1, 1};
  if (!numbers(j, 3, 4, f, e)) return false;
  v = {f[0], f[1], f[2], f[3]};
  return true;
}

}  // namespace platform
