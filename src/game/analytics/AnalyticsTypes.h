/*
 * Declares the function that registers the analytics component type.
 */
#pragma once

#include "platform/core/Reflection.h"

void RegisterAnalyticsTypes(tw::TypeRegistry& registry);
