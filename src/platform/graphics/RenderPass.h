#pragma once

#include "platform/render/RenderFrame.h"
#include "platform/render/ShadowFit.h"

namespace tw {

class Scene;

// Reads the scene and fills a frame for the renderer: the main camera, the sun, every shown mesh and the
// live particles. It keeps the frame's storage between calls, so steady state allocates nothing.
//
// With the engine's view culling, groups it found out of view this frame are left out without a look at
// their meshes. Given the shape of the window (width over height) and how its shadows are fitted, the
// groups left are tested again for that window; an aspect of 0 leaves that test out.
void BuildRenderFrame(const Scene& scene, RenderFrame& frame, float aspect = 0.0f,
                      const ShadowFitSettings& shadow = {});

} // namespace tw
