/*
 * Turns JSON values into C++ numbers, strings, vectors and rotations, and words the message when a
 * value does not fit. A reader tests the JSON type first, then converts, and reports failure by
 * returning false with the error string filled in. Vectors and rotations share one routine that
 * narrows each element to float, so they get the same range check as single floats. No state is
 * kept between calls.
 */
#include "engine/content/fields.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>

namespace eng::content_detail {

using nlohmann::json;

std::string describe(const json& j) {
  switch (j.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return "a boolean";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
      return "a whole number";
    case json::value_t::number_float:
      return "a number";
    case json::value_t::string:
      return "a string";
    case json::value_t::array:
      return fmt::format("an array of {}", j.size());
    case json::value_t::object:
      return "an object";
    default:
      return "something else";
  }
}

namespace {
bool fail(std::string& error, std::string_view expected, const json& j) {
  error = fmt::format("expected {}, found {}", expected, describe(j));
  return false;
}

// A double beyond a float's range has no float value; converting it anyway is undefined.
bool toFloat(const json& j, float& out) {
  const double d = j.get<double>();
  // The test is negated so that NaN, for which every ordered comparison is false, is refused along
  // with infinities and values such as 1e39.
  if (!(std::fabs(d) <= static_cast<double>(std::numeric_limits<float>::max()))) return false;
  out = static_cast<float>(d);
  return true;
}

std::string tooLargeForAFloat(const json& j) {
  return fmt::format("{} is too large for a float (at most about 3.4e38)", j.dump());
}

template <int N>
bool readFloats(const json& j, float* out, std::string& error, std::string_view expected) {
  // The length must match exactly: [1, 2, 3] is refused for two floats, not cut short.
  if (!j.is_array() || j.size() != N) return fail(error, expected, j);
  for (int i = 0; i < N; ++i) {
    if (!j[i].is_number())
      return fail(error, fmt::format("{} (element {} is not a number)", expected, i), j);
    if (!toFloat(j[i], out[i])) {
      error = fmt::format("element {}: {}", i, tooLargeForAFloat(j[i]));
      return false;
    }
  }
  return true;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

bool readValue(const json& j, bool& v, std::string& error) {
  if (!j.is_boolean()) return fail(error, "true or false", j);
  v = j.get<bool>();
  return true;
}

bool readValue(const json& j, int& v, std::string& error) {
  // 3 and 3.0 both pass, 3.5 does not. A double holds every 32-bit int exactly, so nothing is lost
  // on the way, and larger numbers stay large enough to fail the range test: 2147483648 is
  // refused.
  double d = 0;
  if (j.is_number_integer() || j.is_number_unsigned()) {
    d = j.get<double>();
  } else if (j.is_number_float() && std::floor(j.get<double>()) == j.get<double>()) {
    d = j.get<double>();
  } else {
    return fail(error, "a whole number", j);
  }
  if (d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max()) {
    error = fmt::format("{} does not fit in an int", j.dump());
    return false;
  }
  v = static_cast<int>(d);
  return true;
}

bool readValue(const json& j, float& v, std::string& error) {
  if (!j.is_number()) return fail(error, "a number", j);
  float f = 0.0f;
  if (!toFloat(j, f)) {
    error = tooLargeForAFloat(j);
    return false;
  }
  v = f;
  return true;
}

bool readValue(const json& j, std::string& v, std::string& error) {
  if (!j.is_string()) return fail(error, "a string", j);
  v = j.get<std::string>();
  return true;
}

bool readValue(const json& j, Vec2& v, std::string& error) {
  // Relies on x and y being adjacent floats, since the routine writes through a pointer to the
  // first.
  return readFloats<2>(j, &v.x, error, "[x, y]");
}

bool readValue(const json& j, Vec3& v, std::string& error) {
  return readFloats<3>(j, &v.x, error, "[x, y, z]");
}

bool readValue(const json& j, Vec4& v, std::string& error) {
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
      // Alpha starts at 1 and is overwritten only by a fourth pair of digits. "#FF8000" gives
      // (255/255, 128/255, 0/255, 1), about (1, 0.502, 0, 1).
      float c[4] = {0, 0, 0, 1};
      bool ok = true;
      for (size_t i = 1, k = 0; i < s.size(); i += 2, ++k) {
        int hi = hexDigit(s[i]), lo = hexDigit(s[i + 1]);
        if (hi < 0 || lo < 0) ok = false;
        c[k] = static_cast<float>(hi * 16 + lo) / 255.0f;
      }
      if (ok) {
        v = Vec4(c[0], c[1], c[2], c[3]);
        return true;
      }
    }
    error = fmt::format("expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", found \"{}\"", s);
    return false;
  }
  return readFloats<4>(j, &v.x, error, "[x, y, z, w] or \"#RRGGBB\"");
}

bool readValue(const json& j, Quat& v, std::string& error) {
  // The length picks the meaning: four elements are a quaternion, and anything else goes to the
  // Euler branch, whose message names both forms.
  if (j.is_array() && j.size() == 4) {
    float q[4];
    if (!readFloats<4>(j, q, error, "Euler degrees [x, y, z] or a quaternion [x, y, z, w]"))
      return false;
    // JSON puts w last while the constructor takes it first, so the elements are reordered.
    v = Quat(q[3], q[0], q[1], q[2]);
    return true;
  }
  Vec3 e;
  if (!readFloats<3>(j, &e.x, error, "Euler degrees [x, y, z] or a quaternion [x, y, z, w]"))
    return false;
  v = eulerDegrees(e);
  return true;
}

}  // namespace eng::content_detail
