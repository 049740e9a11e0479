#pragma once

#include "game/battle/EnemyBase.h"

#include <glm/vec3.hpp>

// Throws a projectile at the last place it saw its target in range.
class RangedEnemy : public EnemyBase {
public:
    // Its root carries the projectile behaviour; held as a plain template until the projectiles land.
    tw::Template<> m_Projectile;
    // Where the projectile appears and how it is turned.
    tw::Ref<tw::GameObject> m_ProjectileSpawnPoint;

    void AttackTo() override;
    // The release, from the attack animation.
    void ThrowProjectile();

    static void Reflect(tw::TypeBuilder<RangedEnemy>& t);

private:
    glm::vec3 m_LastTargetPos{0.0f};
};
