// The hook through which content_check learns every component type and asset loader.
#pragma once

namespace eng {
class ComponentRegistry;
class ContentLibrary;
class World;
}  // namespace eng

namespace content_check {

/// Registers every component type, asset loader and layer name the content may use:
/// types into `components`, loaders into `library`, layer names (and any services the
/// components need to wake up headless) into `world`. The game provides this in its
/// `bonecrux_content_registry` target; default_registry.cpp is the engine-only fallback.
void registerAll(eng::ComponentRegistry& components, eng::ContentLibrary& library,
                 eng::World& world);

}  // namespace content_check
