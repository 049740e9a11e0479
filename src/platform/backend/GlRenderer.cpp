/*
 * Draws one frame with OpenGL: a shadow map seen from the light, then sky, meshes and particles
 * into an offscreen target that is finally copied to the window. Render() drives it all: it sorts
 * the frame into batches, uploads every instance into one shared buffer, and lets the shadow and
 * mesh passes draw ranges of that buffer. The passes run in a fixed order, because each relies on
 * the depth contents, GL state and statistics left by the one before. GL objects are made in the
 * constructor, except the scene target, which follows the drawable size.
 */
#include "platform/backend/GlRenderer.h"

#include "platform/render/MeshData.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <spdlog/spdlog.h>

namespace tw {

namespace {

constexpr int SHADOW_MAP_MIN = 256;

// One oversized triangle covers the screen without a vertex buffer: vertex ids 0, 1 and 2 give the
// corners (-1,-1), (3,-1) and (-1,3), and clipping cuts it down to the viewport.
const char* SKY_VERTEX = R"(#version 330 core
void main() {
    vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

// gl_FragCoord.y counts from the bottom, so t runs from 0 at the lower edge to 1 at the top. The
// mesh shader repeats Sky() for its fog; change both together, or distant meshes stop fading into
// the background.
const char* SKY_FRAGMENT = R"(#version 330 core
uniform vec4 uSkyTop;
uniform vec4 uSkyBottom;
uniform vec2 uViewportSize;
out vec4 fragColor;
vec3 Sky(float t) { return mix(uSkyBottom.rgb, uSkyTop.rgb, smoothstep(0.0, 1.0, t)); }
void main() {
    fragColor = vec4(Sky(gl_FragCoord.y / uViewportSize.y), 1.0);
}
)";

// The position and world matrix sit at the same locations as in the mesh shader, which lets both
// passes share each mesh's vertex array.
const char* SHADOW_VERTEX = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 2) in vec4 aWorld0;
layout(location = 3) in vec4 aWorld1;
layout(location = 4) in vec4 aWorld2;
layout(location = 5) in vec4 aWorld3;
uniform mat4 uLightViewProjection;
void main() {
    mat4 world = mat4(aWorld0, aWorld1, aWorld2, aWorld3);
    gl_Position = uLightViewProjection * world * vec4(aPosition, 1.0);
}
)";

// Only depth is wanted, and that is written without any fragment output.
const char* SHADOW_FRAGMENT = R"(#version 330 core
void main() {}
)";

// Normals go through the inverse transpose of the world matrix so that they stay perpendicular
// under uneven scaling; the matrix must therefore be invertible.
const char* MESH_VERTEX = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aWorld0;
layout(location = 3) in vec4 aWorld1;
layout(location = 4) in vec4 aWorld2;
layout(location = 5) in vec4 aWorld3;
layout(location = 6) in vec4 aColor;
uniform mat4 uViewProjection;
uniform mat4 uLightViewProjection;
uniform float uNormalOffset;
out vec3 vWorldPosition;
out vec3 vNormal;
out vec4 vColor;
out vec4 vLightPosition;
void main() {
    mat4 world = mat4(aWorld0, aWorld1, aWorld2, aWorld3);
    vec4 worldPosition = world * vec4(aPosition, 1.0);
    vec3 normal = normalize(transpose(inverse(mat3(world))) * aNormal);
    vWorldPosition = worldPosition.xyz;
    vNormal = normal;
    vColor = aColor;
    // Looking the shadow up a little off the surface keeps acne away without peter-panning.
    vLightPosition = uLightViewProjection * vec4(worldPosition.xyz + normal * uNormalOffset, 1.0);
    gl_Position = uViewProjection * worldPosition;
}
)";

// Light wraps past the edge: a surface at right angles to the light still gets 0.3 / 1.3, about
// 0.23, and diffuse reaches zero at facing -0.3. Surfaces turned away skip the map's result and
// use half the shadow strength, so strength 0.6 gives 0.7. Fog grows linearly: with start 20, end
// 60 and strength 0.8, a point 40 away is mixed 0.4 towards the sky colour behind it.
const char* MESH_FRAGMENT = R"(#version 330 core
in vec3 vWorldPosition;
in vec3 vNormal;
in vec4 vColor;
in vec4 vLightPosition;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform float uLightIntensity;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform float uShadowStrength;
uniform float uRimStrength;
uniform float uSpecularStrength;
uniform vec3 uCameraPosition;
uniform sampler2DShadow uShadowMap;
uniform vec2 uShadowTexel;
uniform vec4 uSkyTop;
uniform vec4 uSkyBottom;
uniform vec2 uViewportSize;
uniform vec3 uFog;
out vec4 fragColor;

float ShadowTerm(float facing) {
    vec3 p = vLightPosition.xyz / vLightPosition.w * 0.5 + 0.5;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) {
        return 1.0;
    }
    float bias = mix(0.0015, 0.0004, facing);
    float lit = 0.0;
    // 4x4 taps, each a bilinear 2x2 compare: soft edges at a fixed cost.
    for (int x = 0; x < 4; ++x) {
        for (int y = 0; y < 4; ++y) {
            vec2 offset = (vec2(float(x), float(y)) - 1.5) * uShadowTexel;
            lit += texture(uShadowMap, vec3(p.xy + offset, p.z - bias));
        }
    }
    return lit / 16.0;
}

vec3 Sky(float t) { return mix(uSkyBottom.rgb, uSkyTop.rgb, smoothstep(0.0, 1.0, t)); }

void main() {
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) {
        n = -n;
    }
    vec3 toLight = -normalize(uLightDirection);
    vec3 toCamera = normalize(uCameraPosition - vWorldPosition);
    float facing = dot(n, toLight);
    // Wrapped lambert: the dark side keeps some shape instead of going flat.
    float diffuse = clamp((facing + 0.3) / 1.3, 0.0, 1.0);
    float shadow = mix(1.0, ShadowTerm(max(facing, 0.0)), uShadowStrength);
    if (facing <= 0.0) {
        shadow = 1.0 - uShadowStrength * 0.5;
    }
    vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
    vec3 color = vColor.rgb * (ambient + uLightColor * uLightIntensity * diffuse * shadow);

    float rim = pow(1.0 - clamp(dot(n, toCamera), 0.0, 1.0), 3.0) * uRimStrength;
    color += rim * mix(uAmbientSky, vec3(1.0), 0.5) * (0.6 + 0.4 * shadow);
    vec3 halfway = normalize(toLight + toCamera);
    float specular = pow(max(dot(n, halfway), 0.0), 40.0) * uSpecularStrength * shadow * step(0.0, facing);
    color += specular * uLightColor * uLightIntensity;

    float distanceToCamera = length(vWorldPosition - uCameraPosition);
    float fog = clamp((distanceToCamera - uFog.x) / max(uFog.y - uFog.x, 0.001), 0.0, 1.0) * uFog.z;
    color = mix(color, Sky(gl_FragCoord.y / uViewportSize.y), fog);
    fragColor = vec4(color, vColor.a);
}
)";

// Corners run from -0.5 to 0.5, so aCentreSize.w is the full width of the billboard. vCorner is
// doubled to -1..1, which puts the disc's rim at length 1.
const char* PARTICLE_VERTEX = R"(#version 330 core
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 aCentreSize;
layout(location = 2) in vec4 aColor;
uniform mat4 uView;
uniform mat4 uProjection;
out vec2 vCorner;
out vec4 vColor;
void main() {
    // Billboards face the camera in eye space, whatever the world's handedness.
    vec4 eye = uView * vec4(aCentreSize.xyz, 1.0);
    eye.xy += aCorner * aCentreSize.w;
    vCorner = aCorner * 2.0;
    vColor = aColor;
    gl_Position = uProjection * eye;
}
)";

// Turns the quad into a round, soft-edged dot: the corners, up to length 1.41, are discarded and
// alpha fades out from 0.75 to 1. Brightness falls from 1.15 at the centre to 0.85 at the rim.
const char* PARTICLE_FRAGMENT = R"(#version 330 core
in vec2 vCorner;
in vec4 vColor;
out vec4 fragColor;
void main() {
    float d = length(vCorner);
    if (d > 1.0) {
        discard;
    }
    float edge = 1.0 - smoothstep(0.75, 1.0, d);
    vec3 lit = vColor.rgb * (1.15 - 0.3 * d);
    fragColor = vec4(lit, vColor.a * edge);
}
)";

// A mat4 attribute takes four locations, one per column, so the world matrix fills 2 to 5 and the
// colour comes at 6. These must match the layout numbers in the shadow and mesh shaders.
constexpr GLuint INSTANCE_WORLD_LOCATION = 2;
constexpr GLuint INSTANCE_COLOR_LOCATION = 6;

// GL takes offsets into the bound buffer as pointers.
const void* ByteOffset(std::size_t bytes) {
    const auto offset = static_cast<std::uintptr_t>(bytes);
    return reinterpret_cast<const void*>(offset); // NOLINT(performance-no-int-to-ptr)
}

// Grows a dynamic buffer geometrically so a steady frame only re-fills it.
void EnsureBuffer(GLuint buffer, std::size_t bytes, std::size_t& capacity) {
    // Capacity is in bytes and belongs to the caller, who keeps one count per buffer.
    if (bytes <= capacity) {
        return;
    }
    // With a capacity of 1000 bytes, a need of 1200 allocates 2000, while a need of 5000 allocates
    // exactly 5000. Reallocating drops the old contents, so callers must fill the buffer
    // afterwards; the buffer name stays the same.
    capacity = std::max(bytes, capacity * 2);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
}

} // namespace

// Needs a current GL context. The programs are built first: if a shader fails and throws, none of
// the raw GL names below has been created yet.
GlRenderer::GlRenderer(GlRendererSettings settings) : m_Settings(settings) {
    m_SkyProgram = std::make_unique<GlProgram>("sky", SKY_VERTEX, SKY_FRAGMENT);
    m_ShadowProgram = std::make_unique<GlProgram>("shadow", SHADOW_VERTEX, SHADOW_FRAGMENT);
    m_MeshProgram = std::make_unique<GlProgram>("mesh", MESH_VERTEX, MESH_FRAGMENT);
    m_ParticleProgram = std::make_unique<GlProgram>("particle", PARTICLE_VERTEX, PARTICLE_FRAGMENT);

    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // The request is limited to what the driver offers. One sample would smooth nothing, so it
    // counts as 0, which makes the scene target's storage single-sampled.
    m_Samples = std::clamp(m_Settings.msaaSamples, 0, std::max(maxSamples, 0));
    if (m_Samples < 2) {
        m_Samples = 0;
    }

    // The core profile refuses to draw without a bound vertex array, even for the sky, which reads
    // no attributes.
    glGenVertexArrays(1, &m_EmptyVao);
    glGenBuffers(1, &m_InstanceBuffer);
    CreateMeshes();
    CreateShadowMap();

    // The order is that of a triangle strip: bottom left, bottom right, top left, top right.
    const float corners[] = {-0.5f, -0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
    glGenVertexArrays(1, &m_ParticleVao);
    glGenBuffers(1, &m_ParticleQuad);
    glGenBuffers(1, &m_ParticleBuffer);
    glBindVertexArray(m_ParticleVao);
    glBindBuffer(GL_ARRAY_BUFFER, m_ParticleQuad);
    glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
    // Only the corner attribute is recorded here; DrawParticles() adds the per-particle ones.
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
    glBindVertexArray(0);
    spdlog::debug("renderer: {}x MSAA, {} shadow map", m_Samples, m_ShadowSize);
}

// The GL context must still be current here. Deleting the name 0 is ignored by GL, so objects that
// were never made need no check.
GlRenderer::~GlRenderer() {
    for (Mesh& mesh : m_Meshes) {
        glDeleteVertexArrays(1, &mesh.vao);
        glDeleteBuffers(1, &mesh.vertexBuffer);
        glDeleteBuffers(1, &mesh.indexBuffer);
    }
    glDeleteBuffers(1, &m_InstanceBuffer);
    glDeleteVertexArrays(1, &m_EmptyVao);
    glDeleteFramebuffers(1, &m_ShadowFramebuffer);
    glDeleteTextures(1, &m_ShadowTexture);
    glDeleteVertexArrays(1, &m_ParticleVao);
    glDeleteBuffers(1, &m_ParticleQuad);
    glDeleteBuffers(1, &m_ParticleBuffer);
    DestroySceneTarget();
}

// Slots in m_Meshes follow the numeric value of MeshKind, which is how the draw passes find the
// mesh of a batch.
void GlRenderer::CreateMeshes() {
    for (int kind = 0; kind < MESH_KIND_COUNT; ++kind) {
        const MeshData data = GenerateMesh(static_cast<MeshKind>(kind));
        Mesh& mesh = m_Meshes[static_cast<std::size_t>(kind)];
        glGenVertexArrays(1, &mesh.vao);
        glGenBuffers(1, &mesh.vertexBuffer);
        glGenBuffers(1, &mesh.indexBuffer);
        glBindVertexArray(mesh.vao);
        glBindBuffer(GL_ARRAY_BUFFER, mesh.vertexBuffer);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                     data.vertices.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                              ByteOffset(offsetof(MeshVertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                              ByteOffset(offsetof(MeshVertex, normal)));
        // The index buffer binding is stored in the vertex array, so this has to happen while
        // mesh.vao is bound.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.indexBuffer);
        // Indices are 16 bits wide, matching the GL_UNSIGNED_SHORT in the draw calls; a mesh can
        // address at most 65536 vertices.
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint16_t)),
                     data.indices.data(), GL_STATIC_DRAW);
        mesh.indexCount = static_cast<GLsizei>(data.indices.size());
        // A divisor of 1 moves these attributes on once per instance instead of once per vertex.
        // Their pointers are left out on purpose, since BindInstances() sets them for each batch
        // before drawing.
        for (GLuint column = 0; column < 4; ++column) {
            glEnableVertexAttribArray(INSTANCE_WORLD_LOCATION + column);
            glVertexAttribDivisor(INSTANCE_WORLD_LOCATION + column, 1);
        }
        glEnableVertexAttribArray(INSTANCE_COLOR_LOCATION);
        glVertexAttribDivisor(INSTANCE_COLOR_LOCATION, 1);
    }
    glBindVertexArray(0);
}

void GlRenderer::CreateShadowMap() {
    GLint maxTexture = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    // A request of 100 becomes 256, and 8192 on a driver limited to 4096 becomes 4096.
    m_ShadowSize =
        std::clamp(m_Settings.shadow.mapSize, SHADOW_MAP_MIN, std::max(maxTexture, SHADOW_MAP_MIN));
    // The real size is written back because FitShadowToGround() receives these settings every
    // frame and must work with the map that exists.
    m_Settings.shadow.mapSize = m_ShadowSize;
    glGenTextures(1, &m_ShadowTexture);
    glBindTexture(GL_TEXTURE_2D, m_ShadowTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, m_ShadowSize, m_ShadowSize, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
#ifdef __EMSCRIPTEN__
    // OpenGL ES has no border colour; the mesh shader treats every look-up off the map as lit.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
#else
    // Look-ups beyond the map read the border depth 1.0, the farthest value, and so compare as
    // lit. This matters for the filter taps that reach over the edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    const float border[] = {1.0f, 1.0f, 1.0f, 1.0f};
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
#endif
    // The shader's sampler2DShadow needs compare mode: a look-up returns whether the given depth
    // is less than or equal to the stored one, and linear filtering blends four such results.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &m_ShadowFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_ShadowFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, m_ShadowTexture, 0);
    // The framebuffer has no colour attachment, so drawing and reading colour are switched off.
    // The glDrawBuffers form is used because it exists in both desktop GL and OpenGL ES.
    const GLenum noColour = GL_NONE;
    glDrawBuffers(1, &noColour);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        spdlog::warn("renderer: shadow framebuffer incomplete; shadows are off");
    }
    // A cleared map reads as fully lit until the first shadow pass.
    glViewport(0, 0, m_ShadowSize, m_ShadowSize);
    glClear(GL_DEPTH_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Called every frame, but it rebuilds only when the size changes or no target exists. Leaves the
// window's framebuffer bound, so the caller binds the target itself.
void GlRenderer::EnsureSceneTarget(glm::ivec2 size) {
    if (size == m_SceneSize && m_SceneFramebuffer != 0) {
        return;
    }
    DestroySceneTarget();
    m_SceneSize = size;
    glGenFramebuffers(1, &m_SceneFramebuffer);
    glGenRenderbuffers(1, &m_SceneColor);
    glGenRenderbuffers(1, &m_SceneDepth);
    glBindFramebuffer(GL_FRAMEBUFFER, m_SceneFramebuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, m_SceneColor);
    // A multisampled picture resolves into the window only when both have the same format; the browser's
    // canvas has no alpha.
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, m_Samples, OPENGL_ES ? GL_RGB8 : GL_RGBA8, size.x,
                                     size.y);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_SceneColor);
    glBindRenderbuffer(GL_RENDERBUFFER, m_SceneDepth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, m_Samples, GL_DEPTH24_STENCIL8, size.x, size.y);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_SceneDepth);
    // If the driver refuses the multisampled target, it is built again without samples. m_Samples
    // stays 0 from then on, which also limits the recursion to a single extra call.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE && m_Samples > 0) {
        spdlog::warn("renderer: {}x MSAA framebuffer refused; drawing without MSAA", m_Samples);
        m_Samples = 0;
        // Without this the second call would find the same size and a live framebuffer, and return
        // at once.
        DestroySceneTarget();
        EnsureSceneTarget(size);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// The three objects are made together, so the framebuffer's name stands for all of them. Resetting
// names and size makes the next EnsureSceneTarget() build anew and a repeated call here harmless.
void GlRenderer::DestroySceneTarget() {
    if (m_SceneFramebuffer == 0) {
        return;
    }
    glDeleteFramebuffers(1, &m_SceneFramebuffer);
    glDeleteRenderbuffers(1, &m_SceneColor);
    glDeleteRenderbuffers(1, &m_SceneDepth);
    m_SceneFramebuffer = 0;
    m_SceneColor = 0;
    m_SceneDepth = 0;
    m_SceneSize = glm::ivec2(0);
}

// Runs after m_Batches.Build(). All batches share this one buffer and find their part through
// firstInstance, so a single upload serves both the shadow and the mesh pass.
void GlRenderer::UploadInstances() {
    const std::span<const InstanceData> instances = m_Batches.Instances();
    const std::size_t bytes = instances.size() * sizeof(InstanceData);
    EnsureBuffer(m_InstanceBuffer, bytes, m_InstanceCapacity);
    if (bytes > 0) {
        glBindBuffer(GL_ARRAY_BUFFER, m_InstanceBuffer);
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instances.data());
    }
}

// GL 3.3 has no base instance, so each batch points the instance attributes at its own range.
void GlRenderer::BindInstances(const Mesh& mesh, std::uint32_t firstInstance) const {
    glBindVertexArray(mesh.vao);
    // glVertexAttribPointer records whichever buffer is bound at that moment, so the instance
    // buffer must be bound before the pointers are set.
    glBindBuffer(GL_ARRAY_BUFFER, m_InstanceBuffer);
    const std::size_t base = static_cast<std::size_t>(firstInstance) * sizeof(InstanceData);
    // Each matrix column is a vec4 of 16 bytes: for a batch starting at instance 10, column 2
    // begins 32 bytes into the world matrix of instance 10.
    for (GLuint column = 0; column < 4; ++column) {
        glVertexAttribPointer(INSTANCE_WORLD_LOCATION + column, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                              ByteOffset(base + offsetof(InstanceData, world) + column * sizeof(glm::vec4)));
    }
    glVertexAttribPointer(INSTANCE_COLOR_LOCATION, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                          ByteOffset(base + offsetof(InstanceData, color)));
}

void GlRenderer::Render(const RenderFrame& frame, glm::ivec2 drawableSize) {
    // The counters must start from zero each frame, as DrawMeshes() uses shadowDrawCalls to decide
    // whether the shadow map is current.
    m_Stats = RenderStats{};
    // A drawable size of zero would divide by zero in the aspect ratio and ask for an empty
    // target, so each side is at least 1.
    const glm::ivec2 size = glm::max(drawableSize, glm::ivec2(1));
    m_Batches.Build(frame);
    UploadInstances();
    m_Stats.instances = static_cast<int>(m_Batches.Instances().size());

    const float aspect = static_cast<float>(size.x) / static_cast<float>(size.y);
    const glm::mat4 viewProjection = frame.camera.Projection(aspect) * frame.camera.View();
    const glm::mat4 lightViewProjection =
        FitShadowToGround(frame.camera, aspect, frame.light.direction, m_Settings.shadow);

    // Clears obey the scissor rectangle and the write masks, so settings left over from other
    // drawing would spoil the passes below.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    // Skipping the pass leaves an old map in the texture; shadowDrawCalls then stays 0 and
    // DrawMeshes() sets the shadow strength to 0.
    if (frame.light.shadowStrength > 0.0f && m_Batches.ShadowCasterCount() > 0) {
        DrawShadowPass(lightViewProjection);
    }

    EnsureSceneTarget(size);
    glBindFramebuffer(GL_FRAMEBUFFER, m_SceneFramebuffer);
    glViewport(0, 0, size.x, size.y);
    glClearColor(frame.clearBottom.r, frame.clearBottom.g, frame.clearBottom.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // The sky ignores depth and would paint over anything drawn earlier, so it goes first.
    // Particles come last because they blend over the meshes and are tested against their depth.
    DrawSky(frame);
    DrawMeshes(frame, viewProjection, lightViewProjection, size);
    DrawParticles(frame);

    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_SceneFramebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // The blit also resolves the samples into one colour per pixel. A multisampled resolve
    // requires source and destination rectangles of equal size, which is why nothing is scaled
    // here.
    glBlitFramebuffer(0, 0, size.x, size.y, 0, 0, size.x, size.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindVertexArray(0);
}

void GlRenderer::DrawShadowPass(const glm::mat4& lightViewProjection) {
    glBindFramebuffer(GL_FRAMEBUFFER, m_ShadowFramebuffer);
    glViewport(0, 0, m_ShadowSize, m_ShadowSize);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
    // Planes and thin boxes must cast from either side, so no culling here.
    glDisable(GL_CULL_FACE);
    // Pushes stored depths away from the light, more so on steep slopes, so that a lit surface
    // does not shadow itself through rounding. It is switched off after the loop to keep it from
    // the other passes.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 3.0f);
    m_ShadowProgram->Use();
    m_ShadowProgram->Set("uLightViewProjection", lightViewProjection);
    for (const DrawBatch& batch : m_Batches.Batches()) {
        if (batch.shadowCasterCount == 0) {
            continue;
        }
        const Mesh& mesh = m_Meshes[static_cast<std::size_t>(batch.mesh)];
        BindInstances(mesh, batch.firstInstance);
        // Draws the first shadowCasterCount instances from firstInstance on, so a batch has to
        // list its casters ahead of its other instances.
        glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_SHORT, nullptr,
                                static_cast<GLsizei>(batch.shadowCasterCount));
        ++m_Stats.drawCalls;
        ++m_Stats.shadowDrawCalls;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void GlRenderer::DrawSky(const RenderFrame& frame) {
    // The sky neither tests nor writes depth, leaving the cleared depth buffer untouched for the
    // meshes.
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    m_SkyProgram->Use();
    m_SkyProgram->Set("uSkyTop", frame.clearTop);
    m_SkyProgram->Set("uSkyBottom", frame.clearBottom);
    // m_SceneSize is already this frame's size, because Render() calls EnsureSceneTarget()
    // beforehand.
    m_SkyProgram->Set("uViewportSize", glm::vec2(m_SceneSize));
    glBindVertexArray(m_EmptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++m_Stats.drawCalls;
    // Depth writes must be on again for the meshes that follow.
    glDepthMask(GL_TRUE);
}

void GlRenderer::DrawMeshes(const RenderFrame& frame, const glm::mat4& viewProjection,
                            const glm::mat4& lightViewProjection, glm::ivec2 size) {
    if (m_Batches.Batches().empty()) {
        return;
    }
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // The view flips the game's z, which turns outward-facing triangles clockwise on screen.
    glFrontFace(GL_CW);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that the target stays opaque: a source alpha of 0.5 over 1.0
    // gives 0.5 + 0.5 = 1.0, where the colour factors would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    const LightSetup& light = frame.light;
    const float lightLength = glm::length(light.direction);
    GlProgram& program = *m_MeshProgram;
    program.Use();
    program.Set("uViewProjection", viewProjection);
    program.Set("uLightViewProjection", lightViewProjection);
    // Distance in world units by which the shadow look-up is moved along the normal.
    program.Set("uNormalOffset", 0.03f);
    // A zero direction cannot be normalised and would spread NaN through the lighting, so it falls
    // back to light from straight above.
    program.Set("uLightDirection", lightLength > 0.0f ? light.direction / lightLength : glm::vec3(0, -1, 0));
    program.Set("uLightColor", light.color);
    program.Set("uLightIntensity", light.intensity);
    program.Set("uAmbientSky", light.ambientSky);
    program.Set("uAmbientGround", light.ambientGround);
    // Without a shadow pass this frame, the map may be stale and must have no effect.
    program.Set("uShadowStrength", m_Stats.shadowDrawCalls > 0 ? light.shadowStrength : 0.0f);
    program.Set("uRimStrength", light.rimStrength);
    program.Set("uSpecularStrength", light.specularStrength);
    program.Set("uCameraPosition", frame.camera.position);
    // The step from one shadow texel to the next in texture coordinates, for example 1/2048; the
    // shader spaces its 16 taps by it.
    program.Set("uShadowTexel", glm::vec2(1.0f / static_cast<float>(m_ShadowSize)));
    program.Set("uSkyTop", frame.clearTop);
    program.Set("uSkyBottom", frame.clearBottom);
    program.Set("uViewportSize", glm::vec2(size));
    program.Set("uFog", glm::vec3(frame.fog.start, frame.fog.end, frame.fog.strength));
    // The sampler takes the number of a texture unit, not a texture name; 0 matches GL_TEXTURE0
    // below.
    program.Set("uShadowMap", 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_ShadowTexture);

    for (const DrawBatch& batch : m_Batches.Batches()) {
        const Mesh& mesh = m_Meshes[static_cast<std::size_t>(batch.mesh)];
        BindInstances(mesh, batch.firstInstance);
        glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_SHORT, nullptr,
                                static_cast<GLsizei>(batch.instanceCount));
        ++m_Stats.drawCalls;
    }
    // Winding and culling go back to GL's defaults, so later drawing does not inherit the flipped
    // front face.
    glFrontFace(GL_CCW);
    glDisable(GL_CULL_FACE);
}

void GlRenderer::DrawParticles(const RenderFrame& frame) {
    if (frame.particles.empty()) {
        return;
    }
    // Back to front, so overlapping soft edges blend the right way round.
    m_SortedParticles.assign(frame.particles.begin(), frame.particles.end());
    const glm::vec3 eye = frame.camera.position;
    std::sort(m_SortedParticles.begin(), m_SortedParticles.end(), [&](const Particle& a, const Particle& b) {
        // Squared distances give the same order as real ones and save the square roots.
        return glm::dot(a.position - eye, a.position - eye) > glm::dot(b.position - eye, b.position - eye);
    });
    const std::size_t bytes = m_SortedParticles.size() * sizeof(Particle);
    EnsureBuffer(m_ParticleBuffer, bytes, m_ParticleCapacity);
    glBindBuffer(GL_ARRAY_BUFFER, m_ParticleBuffer);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), m_SortedParticles.data());

    glBindVertexArray(m_ParticleVao);
    glEnableVertexAttribArray(1);
    // Four floats are read starting at position, and the shader takes the fourth as the size, so
    // the size must directly follow the position in Particle.
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(Particle),
                          ByteOffset(offsetof(Particle, position)));
    glVertexAttribDivisor(1, 1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Particle), ByteOffset(offsetof(Particle, color)));
    glVertexAttribDivisor(2, 1);

    const float aspect = static_cast<float>(m_SceneSize.x) / static_cast<float>(std::max(m_SceneSize.y, 1));
    m_ParticleProgram->Use();
    m_ParticleProgram->Set("uView", frame.camera.View());
    m_ParticleProgram->Set("uProjection", frame.camera.Projection(aspect));
    glEnable(GL_DEPTH_TEST);
    // Particles are hidden by nearer meshes but write no depth, as the transparent rim of one
    // would otherwise cut holes into others.
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    // The four corners are drawn once per particle, with the divisors of 1 supplying a new centre,
    // size and colour each time.
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(m_SortedParticles.size()));
    ++m_Stats.drawCalls;
    m_Stats.particles = static_cast<int>(m_SortedParticles.size());
    glDepthMask(GL_TRUE);
}

} // namespace tw
