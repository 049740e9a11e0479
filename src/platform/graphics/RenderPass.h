#pragma once

#include "platform/render/RenderFrame.h"

namespace tw {

class Scene;

// Reads the scene and fills a frame for the renderer: the main camera, the sun, every shown mesh and the
// live particles. It keeps the frame's storage between calls, so steady state allocates nothing.
void BuildRenderFrame(const Scene& scene, RenderFrame& frame);

} // namespace tw
