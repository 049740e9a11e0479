#pragma once

#include "platform/render/RenderFrame.h"

#include <array>
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>
#include <span>
#include <vector>

namespace tw {

// One instance as the GPU reads it: 80 bytes, the layout of the instance buffer.
struct InstanceData {
    glm::mat4 world{1.0f};
    glm::vec4 color{1.0f};
};

// A mesh kind's instances sit together in the instance array with the shadow casters first, so the shadow
// pass draws a prefix of the same range and the frame needs only one upload.
struct DrawBatch {
    MeshKind mesh = MeshKind::Box;
    std::uint32_t firstInstance = 0;
    std::uint32_t instanceCount = 0;
    std::uint32_t shadowCasterCount = 0;
};

struct DrawCallCounts {
    int shadowPass = 0;
    int mainPass = 0;
    int sky = 0;
    int particles = 0;

    int Total() const { return shadowPass + mainPass + sky + particles; }
};

// Keep one for the life of the renderer: its arrays only grow, so a steady frame allocates nothing.
class BatchBuilder {
public:
    void Build(const RenderFrame& frame);
    void Build(std::span<const DrawItem> items, std::size_t particleCount = 0);

    std::span<const InstanceData> Instances() const { return {m_Instances.data(), m_InstanceCount}; }
    // Only the kinds that have instances, in MeshKind order.
    std::span<const DrawBatch> Batches() const { return {m_Batches.data(), m_BatchCount}; }
    std::uint32_t ShadowCasterCount() const { return m_ShadowCasterCount; }
    // What the frame will take when drawn with the instanced renderer (UI not included).
    DrawCallCounts DrawCalls() const { return m_DrawCalls; }

private:
    std::vector<InstanceData> m_Instances;
    std::size_t m_InstanceCount = 0;
    std::array<DrawBatch, MESH_KIND_COUNT> m_Batches{};
    std::size_t m_BatchCount = 0;
    std::uint32_t m_ShadowCasterCount = 0;
    DrawCallCounts m_DrawCalls;
};

} // namespace tw
