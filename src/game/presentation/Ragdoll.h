#pragma once

#include "platform/core/Reflection.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace tw {
class Component;
}

// The body that falls when a character or an enemy dies: a copy of the template where the owner stands,
// turned as it is and scaled to `scale`, its rigid body pushed along forceDir by a strength drawn from
// forceRange (after the copy is made), destroyed after `lifetime` seconds. Nothing without a template.
void SpawnRagdoll(tw::Component& owner, const tw::Template<>& ragdoll, glm::vec3 scale, glm::vec3 forceDir,
                  glm::vec2 forceRange, double lifetime);
