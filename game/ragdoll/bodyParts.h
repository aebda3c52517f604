// One bone's loose piece and where it sits on the ragdoll.
#pragma once

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"

namespace game {

/// A plain record, one per bone in bone-table order (Player::_bodyParts).
struct bodyParts {
  /// The object copied as the bone's loose piece when it breaks (kept inactive in the
  /// character template).
  eng::Ref<eng::Object> bodyPart;
  /// The reference point of that bone on the ragdoll; the copy is placed there.
  eng::Ref<eng::Object> bodyPartRefT;
};

/// Content writes a record as a two-element array: [bodyPart, bodyPartRefT], each an
/// object reference. Found by argument-dependent lookup from eng::field on a list.
inline void field(eng::FieldVisitor& v, const char* name, bodyParts& record) {
  v.visitList(name, eng::ListSlot{[] { return size_t{2}; }, [](size_t) {},
                                  [&record](eng::FieldVisitor& fv, size_t i, const char*) {
                                    if (i == 0)
                                      fv.visitObject("bodyPart", record.bodyPart);
                                    else if (i == 1)
                                      fv.visitObject("bodyPartRefT", record.bodyPartRefT);
                                  }});
}

}  // namespace game
