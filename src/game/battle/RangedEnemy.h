#pragma once

#include "game/battle/EnemyBase.h"

#include <glm/vec3.hpp>

class ProjectileController;

// Throws a projectile at the last place it saw its target in range.
class RangedEnemy : public EnemyBase {
public:
    tw::Template<ProjectileController> m_Projectile;
    // Where the projectile appears and how it is turned.
    tw::Ref<tw::GameObject> m_ProjectileSpawnPoint;

    void AttackTo() override;
    // The release, from the attack animation.
    void ThrowProjectile();

    static void Reflect(tw::TypeBuilder<RangedEnemy>& t);

private:
    glm::vec3 m_LastTargetPos{0.0f};
};
