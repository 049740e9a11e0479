#pragma once

namespace tw {
class TypeRegistry;
}

// The battle's component types: buildings and their registry, projectiles, the gate and the cannons, the
// wave controller and the enemies.
void RegisterBattleTypes(tw::TypeRegistry& registry);
