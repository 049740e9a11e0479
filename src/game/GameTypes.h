#pragma once

namespace tw {
class TypeRegistry;
}

// The one list of the game's component types: every subsystem registers its own in one function,
// called from here.
void RegisterGameTypes(tw::TypeRegistry& registry);
