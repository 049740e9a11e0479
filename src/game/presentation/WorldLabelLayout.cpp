/*
 * Measures where labels appear on the screen, works out how far each must rise to clear the
 * others, and applies those shifts for one frame. LateUpdate drives it: it undoes the last frame's
 * shifts, calls Measure for rectangles and ranks, passes them to Resolve, then moves the objects
 * and records each move for the next undo. Screen and world labels are compared in the same design
 * pixels, and the shifts of world labels are turned back into world units at the end.
 */
#include "game/presentation/WorldLabelLayout.h"

#include "game/presentation/FloatingFillableImageWorld.h"
#include "game/presentation/FloatingGainsText.h"
#include "game/presentation/FloatingIndicator.h"
#include "game/presentation/FloatingText.h"
#include "game/presentation/FloatingUIBase.h"
#include "game/presentation/GameUIController.h"
#include "game/presentation/RiseAndFade.h"
#include "game/presentation/UI_PlayerCounter.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"
#include "platform/graphics/GraphicsComponents.h"

#include <algorithm>
#include <cmath>
#include <glm/common.hpp>
#include <glm/trigonometric.hpp>
#include <numeric>

namespace {

// The comparisons are strict, so boxes exactly one gap apart count as clear: with a gap of 4, a
// bottom edge at 96 and a top edge at 100 don't overlap. Resolve moves a box to just that
// distance.
bool Overlap(const tw::UiRect& a, const tw::UiRect& b, float gap) {
    return a.min.x < b.max.x + gap && b.min.x < a.max.x + gap && a.min.y < b.max.y + gap &&
           b.min.y < a.max.y + gap;
}

// Who stands firmest: the army counter, the counters of things, bars and price labels, the army-full
// notice (a gains text without a number), the gains texts.
int RankOf(const tw::GameObject& object) {
    // Rank 0 is more than first in the order: Resolve doesn't move such a box at all.
    if (object.GetComponent<UI_PlayerCounter>() != nullptr) {
        return 0;
    }
    if (object.GetComponent<FloatingText>() != nullptr) {
        return 1;
    }
    if (const FloatingGainsText* gains = object.GetComponent<FloatingGainsText>()) {
        return gains->HasAmount() ? 4 : 3;
    }
    // Whatever carries none of the components above lands here, between the counters and the gains
    // texts.
    return 2;
}

// The part of a label that is seen: a gains text's content rises inside the element's own rectangle.
tw::UiRect SeenRect(const tw::GameObject& object, const tw::UiRect& rect) {
    // Looks at direct children and takes the first match. Without one, the element's own rectangle
    // stands for the label.
    for (const tw::Transform* child : object.GetTransform().Children()) {
        const tw::GameObject& c = child->GetGameObject();
        if (c.GetComponent<RiseAndFade>() != nullptr) {
            if (const tw::RectTransform* rt = c.GetComponent<tw::RectTransform>()) {
                return rt->Place(rect);
            }
        }
    }
    return rect;
}

} // namespace

std::vector<float> WorldLabelLayout::Resolve(const std::vector<Box>& boxes, float gap) {
    std::vector<float> shifts;
    std::vector<std::size_t> order;
    std::vector<tw::UiRect> placed;
    // The scratch lists last for this one call; LateUpdate passes its own lists to the other
    // overload instead.
    Resolve(boxes, gap, shifts, order, placed);
    return shifts;
}

void WorldLabelLayout::Resolve(const std::vector<Box>& boxes, float gap, std::vector<float>& shifts,
                               std::vector<std::size_t>& order, std::vector<tw::UiRect>& placed) {
    order.resize(boxes.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // By rank, and within a rank in the order given (a stable sort would take a buffer of its own).
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return boxes[a].rank != boxes[b].rank ? boxes[a].rank < boxes[b].rank : a < b;
    });
    shifts.assign(boxes.size(), 0.0f);
    placed.clear();
    placed.reserve(boxes.size());
    // Boxes are settled one by one, so a box gives way to those of a lower rank, and within its
    // rank to those given earlier.
    for (std::size_t i : order) {
        tw::UiRect r = boxes[i].rect;
        if (boxes[i].rank > 0) {
            // Each pass clears one placed box for good (the box only ever moves up, past its top), so as
            // many passes as there are placed boxes always end clear.
            for (std::size_t pass = 0; pass <= placed.size(); ++pass) {
                const auto hit = std::find_if(placed.begin(), placed.end(),
                                              [&](const tw::UiRect& p) { return Overlap(r, p, gap); });
                if (hit == placed.end()) {
                    break;
                }
                // Lifts the bottom edge to one gap above the top of the box it hit. A box from 90
                // to 110 that meets one from 100 to 120 with a gap of 4 rises by 14, to 76 to 96.
                // It may then hit a higher box, so the shifts add up over the passes.
                const float up = r.max.y - hit->min.y + gap;
                r.min.y -= up;
                r.max.y -= up;
                shifts[i] += up;
            }
        }
        // Stored where it ended up, so later boxes avoid its shifted place and not its first one.
        placed.push_back(r);
    }
}

std::vector<WorldLabelLayout::Label> WorldLabelLayout::Measure(tw::Scene& scene, glm::vec2 design) {
    std::vector<Label> labels;
    Measure(scene, design, labels);
    return labels;
}

void WorldLabelLayout::Measure(tw::Scene& scene, glm::vec2 design, std::vector<Label>& labels) {
    labels.clear();
    GameUIController* ui = GameUIController::instance.Get();
    tw::Camera* camera = tw::Camera::Main(scene);
    // The list is already cleared, so without a controller or a main camera there are no labels
    // and nothing is moved.
    if (ui == nullptr || camera == nullptr) {
        return;
    }
    const tw::UiRect screen{{0.0f, 0.0f}, design};
    if (tw::Canvas* layer = ui->m_IndicatorParent.Get(); layer != nullptr && layer->IsActiveAndEnabled()) {
        for (tw::Transform* child : layer->GetGameObject().GetTransform().Children()) {
            tw::GameObject& object = child->GetGameObject();
            const tw::RectTransform* rt = object.GetComponent<tw::RectTransform>();
            // Indicators are left out altogether: they don't move, and other labels don't make way
            // for them.
            if (!object.ActiveInHierarchy() || rt == nullptr ||
                object.GetComponent<FloatingUIBase>() == nullptr ||
                object.GetComponent<FloatingIndicator>() != nullptr) {
                continue;
            }
            const tw::UiRect rect = SeenRect(object, rt->Place(screen));
            // Allows one whole screen beyond each edge: at a design width of 1000, labels that
            // reach into -1000 to 2000 still count.
            if (rect.max.x < -design.x || rect.min.x > 2.0f * design.x || rect.max.y < -design.y ||
                rect.min.y > 2.0f * design.y) {
                continue; // not placed yet, or far off the screen
            }
            labels.push_back(Label{&object, rect, RankOf(object), false, 0.0f});
        }
    }
    const tw::CameraView view = camera->View();
    // Design pixels that one world unit covers at a depth of one: a height of 1080 and a field of
    // view of 90 degrees give 540.
    const float focal = design.y / (2.0f * std::tan(glm::radians(view.fovYDegrees) * 0.5f));
    for (tw::Canvas* layer : {ui->m_IndicatorWorldParent.Get(), ui->m_WorldCanvas.Get()}) {
        if (layer == nullptr || !layer->IsActiveAndEnabled()) {
            continue;
        }
        for (tw::Transform* child : layer->GetGameObject().GetTransform().Children()) {
            tw::GameObject& object = child->GetGameObject();
            const tw::RectTransform* rt = object.GetComponent<tw::RectTransform>();
            if (!object.ActiveInHierarchy() || rt == nullptr) {
                continue;
            }
            const auto p = view.WorldToScreen(child->Position(), design);
            // Labels no deeper than the near plane are dropped before the depth is used as a
            // divisor below.
            if (!p || p->z <= view.nearPlane) {
                continue;
            }
            // Drawn centred on its projected point, scaled by its distance.
            const float k = layer->m_WorldScale * focal / p->z;
            // Placed in an empty rectangle at the origin, this gives the label's extents around
            // its own point, in canvas units that k turns into design pixels.
            const tw::UiRect own = rt->Place(tw::UiRect{{0.0f, 0.0f}, {0.0f, 0.0f}});
            const glm::vec2 at(p->x, p->y);
            // The last value turns a shift in pixels back into world units at this depth: with a
            // focal of 540 and a depth of 10.8 a pixel is 0.02 units, so a shift of 50 pixels
            // moves the label by one unit.
            labels.push_back(Label{&object, tw::UiRect{at + own.min * k, at + own.max * k}, RankOf(object),
                                   true, p->z / focal});
        }
    }
}

void WorldLabelLayout::LateUpdate() {
    // Put back what was moved last frame and has not been placed anew since.
    for (const Moved& m : m_Moved) {
        tw::GameObject* object = m.object.Get();
        if (object == nullptr) {
            continue;
        }
        if (m.world) {
            // An exact match means nobody has moved the label since. Any other position is newer
            // and stays.
            if (object->GetTransform().Position() == m.after) {
                object->GetTransform().SetPosition(m.before);
            }
        } else if (FloatingUIBase* label = object->GetComponent<FloatingUIBase>();
                   label != nullptr && label->GetPosition() == m.after) {
            label->SetPosition(m.before);
        }
    }
    m_Moved.clear();
    // At least one pixel each way, so the scale isn't taken from a height of zero.
    const glm::vec2 pixels = glm::max(GetEngine().ScreenSize(), glm::vec2(1.0f));
    const glm::vec2 design = pixels / tw::UiScaleForHeight(pixels.y);
    std::vector<Label>& labels = m_Labels;
    Measure(GetScene(), design, labels);
    m_Boxes.clear();
    for (const Label& label : labels) {
        m_Boxes.push_back(Box{label.rect, label.rank});
    }
    std::vector<float>& shifts = m_Shifts;
    Resolve(m_Boxes, m_Gap, shifts, m_Order, m_Placed);
    const tw::Camera* camera = tw::Camera::Main(GetScene());
    const glm::vec3 up = camera != nullptr ? camera->GetTransform().Rotation() * glm::vec3(0.0f, 1.0f, 0.0f)
                                           : glm::vec3(0.0f, 1.0f, 0.0f);
    // Labels, boxes and shifts share their indices: entry i of each list belongs to the same
    // label. The object pointers come from this frame's Measure.
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (shifts[i] <= 0.0f) {
            continue;
        }
        tw::GameObject& object = *labels[i].object;
        if (labels[i].world) {
            const glm::vec3 before = object.GetTransform().Position();
            object.GetTransform().SetPosition(before + up * (shifts[i] * labels[i].unitsPerPixel));
            // The position is read back from the object instead of computed, since the next frame
            // compares it exactly with what the same getter returns.
            m_Moved.push_back(Moved{&object, before, object.GetTransform().Position(), true});
        } else if (FloatingUIBase* label = object.GetComponent<FloatingUIBase>()) {
            // Screen positions run y up.
            const glm::vec3 before = label->GetPosition();
            label->SetPosition(before + glm::vec3(0.0f, shifts[i], 0.0f));
            m_Moved.push_back(Moved{&object, before, label->GetPosition(), false});
        }
    }
}

void WorldLabelLayout::Reflect(tw::TypeBuilder<WorldLabelLayout>& t) {
    t.Field("m_Gap", &WorldLabelLayout::m_Gap).Range(0.0, 100.0);
}
