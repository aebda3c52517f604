// The information panel behind the welcome screen's "i": the game's name and version,
// how to play, and the licences of the libraries the game ships with. Like every panel
// it blocks play while it is open (the interface gate watches its sheet); closing it
// gives play back.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "engine/ui/text.h"

namespace game {

class InfoPanel : public eng::Component {
  ENG_COMPONENT(InfoPanel)
 public:
  /// What shows and hides (the veil and the card).
  eng::Ref<eng::Object> sheet;
  /// Gets "Version X.Y.Z", the build's version.
  eng::Ref<eng::Text> versionLabel;

  /// The version the game was built as.
  static const char* version();

  void Open();
  void Close();
  bool isOpen() const { return sheet && sheet->activeSelf(); }

  void awake() override;
  void start() override;
  const eng::MethodTable* methods() const override;
  void reflect(eng::FieldVisitor& v) override;
};

}  // namespace game
