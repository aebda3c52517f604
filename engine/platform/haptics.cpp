/*
 * Backends for the light pulse: one ignores it, one counts it.
 */
#include "engine/platform/haptics.h"

namespace eng {

void NullHaptics::playLightImpact() {}

void RecordingHaptics::playLightImpact() {
  ++lightImpacts_;
}

}  // namespace eng
