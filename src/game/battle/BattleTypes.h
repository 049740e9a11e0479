#pragma once

namespace tw {
class TypeRegistry;
}

// The battle's component types: buildings and their registry, projectiles.
void RegisterBattleTypes(tw::TypeRegistry& registry);
