#pragma once

#include "platform/backend/Gl.h"
#include "platform/backend/GlProgram.h"
#include "platform/render/DrawBatches.h"
#include "platform/render/RenderFrame.h"
#include "platform/render/ShadowFit.h"

#include <array>
#include <glm/vec2.hpp>
#include <memory>
#include <vector>

namespace tw {

struct GlRendererSettings {
    // Samples for the scene's framebuffer; clamped to what the driver offers, 0 or 1 for none.
    int msaaSamples = 4;
    ShadowFitSettings shadow;
};

struct RenderStats {
    int drawCalls = 0;
    int shadowDrawCalls = 0;
    int instances = 0;
    int particles = 0;
};

// Draws a RenderFrame: sky, a shadow map fitted to the visible ground, instanced flat-shaded meshes with
// fog, and soft particles. Needs a current OpenGL 3.3 core context; the scene is resolved into the
// default framebuffer so UI and screenshots come after it.
class GlRenderer {
public:
    explicit GlRenderer(GlRendererSettings settings = {});
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    void Render(const RenderFrame& frame, glm::ivec2 drawableSize);

    const RenderStats& LastFrameStats() const { return m_Stats; }
    int MsaaSamples() const { return m_Samples; }
    // How the shadow map is fitted, which decides what shadows a frame can show.
    const ShadowFitSettings& ShadowSettings() const { return m_Settings.shadow; }

private:
    struct Mesh {
        GLuint vao = 0;
        GLuint vertexBuffer = 0;
        GLuint indexBuffer = 0;
        GLsizei indexCount = 0;
    };

    void CreateMeshes();
    void CreateShadowMap();
    void EnsureSceneTarget(glm::ivec2 size);
    void DestroySceneTarget();
    void UploadInstances();
    void BindInstances(const Mesh& mesh, std::uint32_t firstInstance) const;
    void DrawShadowPass(const glm::mat4& lightViewProjection);
    void DrawSky(const RenderFrame& frame);
    void DrawMeshes(const RenderFrame& frame, const glm::mat4& viewProjection,
                    const glm::mat4& lightViewProjection, glm::ivec2 size);
    void DrawParticles(const RenderFrame& frame);

    GlRendererSettings m_Settings;
    int m_Samples = 0;
    RenderStats m_Stats;
    BatchBuilder m_Batches;

    std::unique_ptr<GlProgram> m_SkyProgram;
    std::unique_ptr<GlProgram> m_ShadowProgram;
    std::unique_ptr<GlProgram> m_MeshProgram;
    std::unique_ptr<GlProgram> m_ParticleProgram;

    std::array<Mesh, MESH_KIND_COUNT> m_Meshes{};
    GLuint m_InstanceBuffer = 0;
    std::size_t m_InstanceCapacity = 0;
    GLuint m_EmptyVao = 0;

    GLuint m_ShadowFramebuffer = 0;
    GLuint m_ShadowTexture = 0;
    int m_ShadowSize = 0;

    GLuint m_SceneFramebuffer = 0;
    GLuint m_SceneColor = 0;
    GLuint m_SceneDepth = 0;
    glm::ivec2 m_SceneSize{0};

    GLuint m_ParticleVao = 0;
    GLuint m_ParticleQuad = 0;
    GLuint m_ParticleBuffer = 0;
    std::size_t m_ParticleCapacity = 0;
    std::vector<Particle> m_SortedParticles;
};

} // namespace tw
