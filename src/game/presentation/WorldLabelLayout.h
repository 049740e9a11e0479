#pragma once

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"
#include "platform/ui/UiComponents.h"

#include <glm/vec3.hpp>
#include <vector>

namespace tw {
class Canvas;
class GameObject;
} // namespace tw

// Keeps the labels that hang over the world from covering each other. One rule: the army counter keeps
// its place and everything else makes way upward, in a fixed order of who stands firmest: the counters
// of things (the produce counter, a building's health), then the bars and price labels, then the army-full
// notice, then the rising gains texts, older before newer. Each label in turn moves up just past every
// label already placed that it would overlap, so gains texts that come in quick succession stack instead
// of piling into one unreadable blot.
//
// It runs after every label has followed its anchor for the frame, and moves them only for the frame:
// a label that does not place itself again is put back where it was before the next layout.
class WorldLabelLayout : public tw::Component {
public:
    // Design pixels kept between two labels.
    float m_Gap = 4.0f;

    void LateUpdate() override;

    struct Box {
        tw::UiRect rect; // design pixels, y down
        int rank = 0;    // 0 never moves; higher ranks make way for lower ones
    };
    // How far each box moves up (design pixels, >= 0) so that no two overlap, boxes taken by rank and,
    // within a rank, in the order given. Rank 0 boxes stay put; overlaps among them are left as they are.
    static std::vector<float> Resolve(const std::vector<Box>& boxes, float gap);
    // The same into shifts, with order and placed as scratch: nothing is allocated once they have grown.
    static void Resolve(const std::vector<Box>& boxes, float gap, std::vector<float>& shifts,
                        std::vector<std::size_t>& order, std::vector<tw::UiRect>& placed);

    // The labels over the world as they stand now, each with the rectangle it is drawn in (design pixels,
    // y down) and its rank. The same measure the layout uses, for checks.
    struct Label {
        tw::GameObject* object = nullptr;
        tw::UiRect rect;
        int rank = 0;
        bool world = false; // on a world layer: moved in the world, along the camera's up
        float unitsPerPixel = 0.0f;
    };
    static std::vector<Label> Measure(tw::Scene& scene, glm::vec2 design);
    // The same into labels (cleared first).
    static void Measure(tw::Scene& scene, glm::vec2 design, std::vector<Label>& labels);

    static void Reflect(tw::TypeBuilder<WorldLabelLayout>& t);

private:
    struct Moved {
        tw::Ref<tw::GameObject> object;
        glm::vec3 before{0.0f};
        glm::vec3 after{0.0f};
        bool world = false;
    };
    tw::BlockVector<Moved> m_Moved; // made anew with every scene load: room from the block lists
    // Each frame's working lists, kept so a frame allocates nothing once they have grown.
    std::vector<Label> m_Labels;
    std::vector<Box> m_Boxes;
    std::vector<float> m_Shifts;
    std::vector<std::size_t> m_Order;
    std::vector<tw::UiRect> m_Placed;
};
