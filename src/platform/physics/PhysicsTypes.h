#pragma once

namespace tw {

class TypeRegistry;

// Registers BoxCollider, SphereCollider, CapsuleCollider, Rigidbody and CharacterMover.
void RegisterPhysicsTypes(TypeRegistry& registry);

} // namespace tw
