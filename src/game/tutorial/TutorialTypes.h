/*
 * Declares the function that adds the tutorial's types to a registry.
 */
#pragma once

namespace tw {
class TypeRegistry;
}

void RegisterTutorialTypes(tw::TypeRegistry& registry);
