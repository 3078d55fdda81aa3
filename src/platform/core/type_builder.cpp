// JSON readers for the vector and colour field kinds.
#include "platform/core/type_builder.h"

namespace platform {
namespace {
bool numbers(const nlohmann::json& j, size_t min_n, size_t max_n, float* out, std::string& e) {
  if (!j.is_array() || j.size() < min_n || j.size() > max_n) {
    e = "expected a list of " + std::to_string(min_n) + (min_n != max_n ? " to " + std::to_string(max_n) : "") +
        " numbers";
    return false;
  }
  for (size_t i = 0; i < j.size(); ++i) {
    if (!j[i].is_number()) {
      e = "element " + std::to_string(i) + " is not a number";
      return false;
    }
    if (!(std::fabs(j[i].get<double>()) <= std::numeric_limits<float>::max())) {
      e = "element " + std::to_string(i) + " is out of range";
      return false;
    }
    out[i] = static_cast<float>(j[i].get<double>());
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
  float f[4] = {1, 1, 1, 1};
  if (!numbers(j, 3, 4, f, e)) return false;
  v = {f[0], f[1], f[2], f[3]};
  return true;
}

}  // namespace platform
