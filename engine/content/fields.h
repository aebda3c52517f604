// Reading designer values out of JSON, shared by the template checker and the
// inspector tools. Internal to engine/content.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/math.h"

namespace eng::content_detail {

/// "a string", "an array", "null"...: how a JSON value reads in a message.
std::string describe(const nlohmann::json& j);

// Each returns false and sets `error` ("expected a number, found a string") when
// `j` does not hold a value of the type.
bool readValue(const nlohmann::json& j, bool& v, std::string& error);
bool readValue(const nlohmann::json& j, int& v, std::string& error);
bool readValue(const nlohmann::json& j, float& v, std::string& error);
bool readValue(const nlohmann::json& j, std::string& v, std::string& error);
bool readValue(const nlohmann::json& j, Vec2& v, std::string& error);
/// [x, y, z].
bool readValue(const nlohmann::json& j, Vec3& v, std::string& error);
/// [x, y, z, w] or a colour "#RRGGBB" / "#RRGGBBAA" (each byte / 255, alpha 1 when absent).
bool readValue(const nlohmann::json& j, Vec4& v, std::string& error);
/// Euler degrees [x, y, z], or a quaternion [x, y, z, w].
bool readValue(const nlohmann::json& j, Quat& v, std::string& error);

}  // namespace eng::content_detail
