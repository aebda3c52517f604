/*
 * Turns the level's bone tally into the text of a card: one line for the flings and a list of
 * hazards with their bones. Enabling the card fills it, and each update compares the current
 * record with the three values the last fill stored, refilling only on a difference. The text is
 * built by static functions that depend on the record alone, while fill() writes it into the scene
 * objects.
 */
#include "game/ragdoll/TallyCard.h"

#include <algorithm>

#include <fmt/format.h>

#include "engine/core/object.h"
#include "engine/core/world.h"

namespace game {

namespace {

std::string plural(int n, const char* one, const char* many) {
  return fmt::format("{} {}", n, n == 1 ? one : many);
}

}  // namespace

std::vector<TallyCard::Row> TallyCard::rowsOf(const BoneTally::Record& record, size_t slots) {
  std::vector<Row> out;
  // Also keeps slots - 1 further down from wrapping around.
  if (slots == 0) return out;
  // Hazards in the order they first broke a bone, each with its bones in the order they broke.
  struct Group {
    std::string hazard;
    std::vector<std::string> bones;
  };
  std::vector<Group> groups;
  for (const BoneTally::Break& b : record.breaks) {
    auto it = std::find_if(groups.begin(), groups.end(),
                           [&](const Group& g) { return g.hazard == b.hazard; });
    // insert returns the new element's position, so the iterator stays good even when the vector
    // reallocates.
    if (it == groups.end()) it = groups.insert(groups.end(), Group{b.hazard, {}});
    it->bones.push_back(BoneTally::boneLabel(b.bone));
  }
  // A hazard's bones run on over as many rows as they need, the hazard named on the first.
  for (const Group& g : groups) {
    Row row{g.hazard, {}};
    for (const std::string& bone : g.bones) {
      // The 2 is the ", " separator: after 30 characters an 8-letter bone fits (40), a 9-letter
      // one starts a new row. An empty row takes a bone of any length.
      if (!row.bones.empty() && row.bones.size() + 2 + bone.size() > kRowChars) {
        out.push_back(std::move(row));
        row = Row{};
      }
      if (!row.bones.empty()) row.bones += ", ";
      row.bones += bone;
    }
    out.push_back(std::move(row));
  }
  if (out.size() <= slots) return out;
  // More than the rows hold: the last row takes all the rest (its text shrinks to fit), so
  // no bone goes unlisted.
  Row rest = std::move(out[slots - 1]);
  for (size_t i = slots; i < out.size(); ++i) {
    // An empty hazard continues the same list, so a comma joins it; a new hazard reads like "Head;
    // Saw: Left arm".
    rest.bones += out[i].hazard.empty() ? ", " : "; " + out[i].hazard + ": ";
    rest.bones += out[i].bones;
  }
  out.resize(slots - 1);
  out.push_back(std::move(rest));
  return out;
}

std::string TallyCard::flingsLine(const BoneTally::Record& record) {
  std::string line = plural(record.flings, "FLING", "FLINGS");
  if (!record.complete || !record.normal) return line;
  if (record.newBest) return line + " - NEW BEST!";
  if (record.bestBefore) line += fmt::format(" - BEST {}", *record.bestBefore);
  return line;
}

void TallyCard::onEnable() {
  fill();
}

void TallyCard::update() {
  const BoneTally* tally = BoneTally::of(world());
  if (tally == nullptr) return;
  const BoneTally::Record r = tally->current();
  if (r.breaks.size() != shownBreaks_ || r.flings != shownFlings_ || r.complete != shownComplete_)
    fill();
}

void TallyCard::fill() {
  const BoneTally* tally = BoneTally::of(world());
  const BoneTally::Record r = tally ? tally->current() : BoneTally::Record{};
  // Stored even when no text is set, or update() would refill every frame.
  shownBreaks_ = r.breaks.size();
  shownFlings_ = r.flings;
  shownComplete_ = r.complete;
  if (flingsText) flingsText->text = flingsLine(r);
  const std::vector<Row> shown = rowsOf(r, rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    eng::Object* row = rows[i].get();
    if (row == nullptr) continue;
    const bool used = i < shown.size();
    row->setActive(used);
    if (!used) continue;
    if (eng::Object* o = row->find("Hazard"))
      if (auto* t = o->getComponent<eng::Text>()) t->text = shown[i].hazard;
    if (eng::Object* o = row->find("Bones"))
      if (auto* t = o->getComponent<eng::Text>()) t->text = shown[i].bones;
  }
}

void TallyCard::reflect(eng::FieldVisitor& v) {
  eng::field(v, "flingsText", flingsText);
  eng::field(v, "rows", rows);
}

}  // namespace game
