#pragma once

namespace tw {
class TypeRegistry;
}

// The army's component types (PlayerController, CharController) and the reset of the army's instance slot
// for every new launch.
void RegisterArmyTypes(tw::TypeRegistry& registry);
