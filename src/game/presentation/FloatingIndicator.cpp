#include "game/presentation/FloatingIndicator.h"

#include "game/army/CharController.h"
#include "game/army/PlayerController.h"
#include "game/core/GameProps.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

namespace {

float Factor(const tw::Engine& engine, float rate) {
    return std::clamp(engine.GetTime().frameDeltaTime * rate, 0.0f, 1.0f);
}

// From a toward b by t, the shorter way round the circle.
float LerpAngle(float a, float b, float t) {
    float delta = std::fmod(b - a, 360.0f);
    if (delta < 0.0f) {
        delta += 360.0f;
    }
    if (delta > 180.0f) {
        delta -= 360.0f;
    }
    return a + delta * t;
}

// Into (-180, 180].
float Wrap(float degrees) {
    float d = std::fmod(degrees, 360.0f);
    if (d > 180.0f) {
        d -= 360.0f;
    } else if (d <= -180.0f) {
        d += 360.0f;
    }
    return d;
}

} // namespace

void FloatingIndicator::Update() {
    UpdateCameraPos();
    CheckForAlpha();
}

void FloatingIndicator::UpdateCameraPos() {
    const tw::GameObject* target = m_Target.Get();
    if (target == nullptr || MainCamera() == nullptr) {
        return;
    }
    tw::UIImage* image = m_Image.Get();
    const std::optional<glm::vec3> projected = WorldToScreenPoint(target->GetTransform().Position());
    // Behind the camera the projection mirrors; pointing from below the screen is the honest answer.
    const glm::vec3 s = projected.value_or(glm::vec3(ScreenSize().x * 0.5f, -1.0f, 0.0f));
    if (IsWithinBound(s)) {
        if (image != nullptr) {
            image->SetEnabled(false);
        }
        return;
    }
    if (image != nullptr) {
        image->SetEnabled(true);
    }
    SetPosition(ClampPostion(s));
    RotateIndicator();
}

void FloatingIndicator::ActivateIndicator() {
    if (tw::UIImage* image = m_Image.Get()) {
        image->m_Color.a = 1.0f;
        image->SetEnabled(true);
    }
}

bool FloatingIndicator::IsWithinBound(glm::vec3 _Point) const {
    const glm::vec2 screen = ScreenSize();
    if (_Point.y > screen.y - m_BorderSize || _Point.y < m_BorderSize) {
        return false;
    }
    return !(_Point.x > screen.x - m_BorderSize || _Point.x < m_BorderSize);
}

glm::vec3 FloatingIndicator::ClampPostion(glm::vec3 _Point) const {
    const glm::vec2 screen = ScreenSize();
    // Lower bound first, then upper, so a border wider than half the screen still gives one answer.
    _Point.x = std::max(_Point.x, m_BorderSize);
    _Point.x = std::min(_Point.x, screen.x - m_BorderSize);
    _Point.y = std::max(_Point.y, m_BorderSize);
    _Point.y = std::min(_Point.y, screen.y - m_BorderSize);
    return _Point;
}

void FloatingIndicator::RotateIndicator() {
    const tw::GameObject* target = m_Target.Get();
    const PlayerController* army = PlayerController::instance.Get();
    if (target == nullptr || army == nullptr || army->m_SpawnedCharacters.empty()) {
        return;
    }
    const CharController* leader = army->m_SpawnedCharacters.front().Get();
    if (leader == nullptr) {
        return;
    }
    const glm::vec3 v = leader->GetTransform().Position() - target->GetTransform().Position();
    RotateIndicator(GameProps::CalculateAngleNormalized(v, m_AngleOffset));
}

void FloatingIndicator::RotateIndicator(float _Degrees) {
    SetRotation(LerpAngle(GetRotation(), _Degrees, Factor(GetEngine(), m_RotationDampening)));
}

void FloatingIndicator::CheckForAlpha() {
    tw::UIImage* image = m_Image.Get();
    // The fade also runs while the target is on screen and the arrow hidden, so an arrow that appears
    // shortly after a hit is already partly faded, and one hit long ago never comes back at full strength.
    if (image == nullptr || (!image->IsEnabled() && image->m_Color.a < 0.0f)) {
        return;
    }
    const float t = Factor(GetEngine(), m_AlphaFadeRate);
    image->m_Color.a += (-1.0f - image->m_Color.a) * t;
    if (image->m_Color.a < 0.0f) {
        image->SetEnabled(false);
    }
}

float FloatingIndicator::GetRotation() const {
    const glm::quat q = GetTransform().LocalRotation();
    return Wrap(glm::degrees(2.0f * std::atan2(q.z, q.w)));
}

void FloatingIndicator::SetRotation(float degrees) {
    degrees = Wrap(degrees);
    GetTransform().SetLocalRotation(glm::angleAxis(glm::radians(degrees), glm::vec3(0.0f, 0.0f, 1.0f)));
    // The arrow icon points up at 0 and its rotation runs clockwise on the screen.
    if (tw::UIImage* image = m_Image.Get()) {
        image->m_IconRotation = -degrees;
    }
}

void FloatingIndicator::Reflect(tw::TypeBuilder<FloatingIndicator>& t) {
    t.Inherit<FloatingUIBase>();
    t.Field("m_BorderSize", &FloatingIndicator::m_BorderSize);
    t.Field("m_AngleOffset", &FloatingIndicator::m_AngleOffset);
    t.Field("m_RotationDampening", &FloatingIndicator::m_RotationDampening);
    t.Field("m_AlphaFadeRate", &FloatingIndicator::m_AlphaFadeRate);
    t.Field("m_Image", &FloatingIndicator::m_Image);
}
