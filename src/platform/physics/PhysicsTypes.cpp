/*
 * Ties each physics component class to a text name in the type registry passed in; a further
 * component class needs its own line here to be registered along with these.
 */
#include "platform/physics/PhysicsTypes.h"

#include "platform/core/Reflection.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/CharacterMover.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"

namespace tw {

void RegisterPhysicsTypes(TypeRegistry& registry) {
    registry.Register<BoxCollider>("BoxCollider");
    registry.Register<SphereCollider>("SphereCollider");
    registry.Register<CapsuleCollider>("CapsuleCollider");
    registry.Register<Rigidbody>("Rigidbody");
    registry.Register<CharacterMover>("CharacterMover");
}

} // namespace tw
