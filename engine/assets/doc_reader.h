// Checked reading of asset documents: every fault becomes a message that names the
// file, line and JSON pointer. Internal to engine/assets.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/content/library.h"
#include "engine/core/math.h"

namespace eng::assets_detail {

/// Reads members of JSON objects in one document and collects what is wrong.
class DocReader {
 public:
  explicit DocReader(const Document& doc) : doc_(doc) {}

  const Document& doc() const { return doc_; }
  const nlohmann::json& root() const { return doc_.json; }

  /// Records a fault at `pointer`.
  void fail(const std::string& pointer, const std::string& message);
  bool ok() const { return faults_.empty(); }
  /// Every fault, one per line.
  std::string message() const;

  /// Faults for members of `obj` not in `allowed` ("kind" and "_notes" always pass).
  void checkKeys(const nlohmann::json& obj, const std::string& pointer,
                 std::initializer_list<std::string_view> allowed);

  // Each reads obj[key] if present (keeping `v` otherwise); on a wrong type it records a
  // fault and returns false. True when the member was present and well-typed.
  bool read(const nlohmann::json& obj, const std::string& pointer, const char* key, float& v);
  bool read(const nlohmann::json& obj, const std::string& pointer, const char* key, int& v);
  bool read(const nlohmann::json& obj, const std::string& pointer, const char* key, bool& v);
  bool read(const nlohmann::json& obj, const std::string& pointer, const char* key, std::string& v);
  bool read(const nlohmann::json& obj, const std::string& pointer, const char* key, Vec2& v);
  bool read(const nlohmann::json& obj, const std::string& pointer, const char* key, Vec3& v);
  /// A colour: "#RRGGBB", "#RRGGBBAA" or [r, g, b, a].
  bool readColor(const nlohmann::json& obj, const std::string& pointer, const char* key, Color& v);
  /// Euler degrees [x, y, z] or a quaternion [x, y, z, w].
  bool read(const nlohmann::json& obj, const std::string& pointer, const char* key, Quat& v);

  /// `v` must lie in [lo, hi]; records a fault otherwise.
  void range(const std::string& pointer, const char* key, float v, float lo, float hi);

  static std::string at(const std::string& pointer, std::string_view key) {
    return jsonPointerAppend(pointer, key);
  }

 private:
  const Document& doc_;
  std::vector<std::string> faults_;
};

}  // namespace eng::assets_detail
