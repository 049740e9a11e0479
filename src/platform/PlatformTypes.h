#pragma once

namespace tw {

class TypeRegistry;

// Registers the engine's own component types (physics, animation, rendering, UI).
void RegisterPlatformTypes(TypeRegistry& registry);

} // namespace tw
