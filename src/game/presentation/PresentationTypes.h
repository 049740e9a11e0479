#pragma once

namespace tw {
class TypeRegistry;
}

// The presentation's component types (HUD, camera rig, world-anchored elements) and the reset of their
// instance slots for every new launch.
void RegisterPresentationTypes(tw::TypeRegistry& registry);
