/*
 * Declares the call that registers the upgrade component types.
 */
#pragma once

namespace tw {
class TypeRegistry;
}

void RegisterUpgradesTypes(tw::TypeRegistry& registry);
