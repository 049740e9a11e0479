#pragma once

// OpenGL for the renderer and the UI: 3.3 core through epoxy on the desktop, OpenGL ES 3.0 (WebGL 2) in
// the browser, where the browser itself is the loader.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

namespace tw {

// The shaders are written for GLSL 3.30 core; GLSL ES 3.00 takes them with this first line instead.
inline constexpr const char* GLSL_DESKTOP_VERSION = "#version 330 core\n";
inline constexpr const char* GLSL_ES_VERSION = "#version 300 es\n"
                                               "precision highp float;\n"
                                               "precision highp int;\n"
                                               "precision highp sampler2DShadow;\n";

#ifdef __EMSCRIPTEN__
inline constexpr bool OPENGL_ES = true;
#else
inline constexpr bool OPENGL_ES = false;
#endif

} // namespace tw
