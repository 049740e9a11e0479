#pragma once

namespace tw {
class TypeRegistry;
}

// The battle's component types: buildings and their registry, projectiles, the gate and the cannons.
void RegisterBattleTypes(tw::TypeRegistry& registry);
