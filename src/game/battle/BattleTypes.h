#pragma once

namespace tw {
class TypeRegistry;
}

// The battle's component types: the wave controller and the enemies.
void RegisterBattleTypes(tw::TypeRegistry& registry);
