#pragma once

#include "game/battle/EnemyBase.h"

#include <glm/vec3.hpp>

// Hits its target at the blow of its attack animation.
class MeleeEnemy : public EnemyBase {
public:
    float m_Damage = 1.0f;     // one blow, before the battle's multiplier
    tw::Template<> m_VFXSlash; // optional
    float m_VFXSlashLifeTime = 0.0f;
    glm::vec3 m_VFXSlashOffset{0.0f}; // along the enemy's own axes

    void AttackTo() override;
    // The blow, from the attack animation.
    void DoDamage();

    static void Reflect(tw::TypeBuilder<MeleeEnemy>& t);
};
