#include "platform/render/DrawBatches.h"

namespace tw {

void BatchBuilder::Build(const RenderFrame& frame) {
    // Room for as many items as the frame has room for: how many meshes the view takes in changes as the
    // camera moves, and a new most-ever should cost no allocation.
    if (m_Instances.size() < frame.items.capacity()) {
        m_Instances.resize(frame.items.capacity());
    }
    Build(frame.items, frame.particles.size());
}

void BatchBuilder::Build(std::span<const DrawItem> items, std::size_t particleCount) {
    std::array<std::uint32_t, MESH_KIND_COUNT> casters{};
    std::array<std::uint32_t, MESH_KIND_COUNT> others{};
    for (const DrawItem& item : items) {
        const auto kind = static_cast<std::size_t>(item.mesh);
        if (kind >= casters.size()) {
            continue;
        }
        ++(item.castsShadow ? casters[kind] : others[kind]);
    }

    // Counting sort into place: casters of a kind from its start, the rest after them.
    std::array<std::uint32_t, MESH_KIND_COUNT> casterCursor{};
    std::array<std::uint32_t, MESH_KIND_COUNT> otherCursor{};
    std::uint32_t offset = 0;
    m_BatchCount = 0;
    m_ShadowCasterCount = 0;
    for (std::size_t kind = 0; kind < casters.size(); ++kind) {
        casterCursor[kind] = offset;
        otherCursor[kind] = offset + casters[kind];
        const std::uint32_t count = casters[kind] + others[kind];
        if (count > 0) {
            m_Batches[m_BatchCount++] = DrawBatch{static_cast<MeshKind>(kind), offset, count, casters[kind]};
        }
        m_ShadowCasterCount += casters[kind];
        offset += count;
    }
    m_InstanceCount = offset;
    if (m_Instances.size() < m_InstanceCount) {
        m_Instances.resize(m_InstanceCount);
    }
    for (const DrawItem& item : items) {
        const auto kind = static_cast<std::size_t>(item.mesh);
        if (kind >= casters.size()) {
            continue;
        }
        std::uint32_t& cursor = item.castsShadow ? casterCursor[kind] : otherCursor[kind];
        m_Instances[cursor++] = InstanceData{item.world, item.color};
    }

    m_DrawCalls = DrawCallCounts{};
    for (std::size_t i = 0; i < m_BatchCount; ++i) {
        ++m_DrawCalls.mainPass;
        if (m_Batches[i].shadowCasterCount > 0) {
            ++m_DrawCalls.shadowPass;
        }
    }
    m_DrawCalls.sky = 1;
    m_DrawCalls.particles = particleCount > 0 ? 1 : 0;
}

} // namespace tw
