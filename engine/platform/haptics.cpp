#include "engine/platform/haptics.h"

namespace eng {

void NullHaptics::lightImpact() {}

void RecordingHaptics::lightImpact() {
  ++lightImpacts_;
}

}  // namespace eng
