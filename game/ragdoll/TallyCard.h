// The bone tally on the level-complete card: the flings the level took beside the best,
// and the hazards with the bones each broke ("Saw  Head, Left arm"), a hazard's bones
// running on over the rows below when they are many.
//
// Lifecycle:
//   onEnable  fills the card from the level's tally (BoneTally::current).
//   update    fills it again when a bone breaks or a fling counts while it shows.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/reflect.h"
#include "engine/ui/text.h"
#include "game/ragdoll/BoneTally.h"

namespace game {

class TallyCard : public eng::Component {
  ENG_COMPONENT(TallyCard)
 public:
  /// The flings line: "3 FLINGS", then the best or "NEW BEST!".
  eng::Ref<eng::Text> flingsText;
  /// The rows, each one UI/Rows/TallyRow with the texts "Hazard" and "Bones"; a row left
  /// over is hidden, and when the list is longer than the rows the last one holds the rest.
  std::vector<eng::Ref<eng::Object>> rows;

  /// The most characters of bone names a row takes before the next bone goes on the next
  /// row (what the row's width holds at its font size).
  static constexpr size_t kRowChars = 40;

  /// One row: a hazard and the bones it broke, in the order they broke; a row that
  /// carries on the bones of the row above has no hazard.
  struct Row {
    std::string hazard;
    std::string bones;
  };
  /// The rows `record` shows in at most `slots` rows.
  static std::vector<Row> rowsOf(const BoneTally::Record& record, size_t slots);
  /// The flings line of `record`.
  static std::string flingsLine(const BoneTally::Record& record);

  void onEnable() override;
  void update() override;
  void reflect(eng::FieldVisitor& v) override;

 private:
  void fill();
  size_t shownBreaks_ = 0;
  int shownFlings_ = -1;
  bool shownComplete_ = false;
};

}  // namespace game
