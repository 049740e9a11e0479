#pragma once

namespace tw {
class TypeRegistry;
}

// The game core's component types and the reset of its static state (the save record, the haptics flag and
// handle, the instance slot) for every new launch.
void RegisterCoreTypes(tw::TypeRegistry& registry);
