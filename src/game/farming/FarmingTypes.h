/*
 * Declares the one call that registers the farming components with a type registry.
 */
#pragma once

namespace tw {
class TypeRegistry;
}

void RegisterFarmingTypes(tw::TypeRegistry& registry);
