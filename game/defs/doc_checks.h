// Checked reading of the game's definition documents: every fault is collected as
// "file:line: /pointer: what was expected", so one load reports them all.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/content/library.h"

namespace game {

class DocChecks {
 public:
  explicit DocChecks(const eng::Document& doc) : doc_(doc) {}

  void fail(const std::string& pointer, const std::string& message);
  bool ok() const { return faults_.empty(); }
  /// Every fault, one per line.
  std::string message() const;

  /// A fault for each member of `obj` not in `allowed`; "kind" and names starting with
  /// '_' (notes) always pass.
  void checkKeys(const nlohmann::json& obj, const std::string& pointer,
                 std::initializer_list<std::string_view> allowed);

  // Each reads obj[key]; a missing (require...) or wrongly typed member is a fault and
  // returns false, leaving `v` as it was.
  bool requireString(const nlohmann::json& obj, const std::string& pointer, const char* key,
                     std::string& v);
  bool optionalString(const nlohmann::json& obj, const std::string& pointer, const char* key,
                      std::string& v);
  /// A whole number in [lo, hi].
  bool requireInt(const nlohmann::json& obj, const std::string& pointer, const char* key, int& v,
                  int lo, int hi);
  bool optionalInt(const nlohmann::json& obj, const std::string& pointer, const char* key, int& v,
                   int lo, int hi);
  bool requireNumber(const nlohmann::json& obj, const std::string& pointer, const char* key,
                     double& v);
  bool optionalBool(const nlohmann::json& obj, const std::string& pointer, const char* key,
                    bool& v);
  /// A list of whole numbers, each in [lo, hi].
  bool optionalIntList(const nlohmann::json& obj, const std::string& pointer, const char* key,
                       std::vector<int>& v, int lo, int hi);

  static std::string at(const std::string& pointer, std::string_view key) {
    return eng::jsonPointerAppend(pointer, key);
  }

 private:
  bool wholeInRange(const nlohmann::json& value, const std::string& place, int lo, int hi,
                    int& out);

  const eng::Document& doc_;
  std::vector<std::string> faults_;
};

}  // namespace game
