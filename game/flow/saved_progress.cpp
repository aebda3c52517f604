/*
 * Searches and extends the comma-separated id lists that are saved as text.
 */
#include "game/flow/saved_progress.h"

namespace game {

bool characterIdListContains(std::string_view list, int id) {
  const std::string text = std::to_string(id);
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(',', start);
    if (end == std::string_view::npos) end = list.size();
    const std::string_view element = list.substr(start, end - start);
    if (!element.empty() && element == text) return true;
    // After the last element this passes list.size() and ends the loop: for ",0" and an id other
    // than 0, start goes 0, 1, 3.
    start = end + 1;
  }
  return false;
}

bool weaponIdListContains(std::string_view list, int id) {
  return list.find("," + std::to_string(id)) != std::string_view::npos;
}

std::string idListAppend(std::string_view list, int id) {
  return std::string(list) + "," + std::to_string(id);
}

}  // namespace game
