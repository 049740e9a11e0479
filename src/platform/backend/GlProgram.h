#pragma once

#include "platform/backend/Gl.h"

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <string>

namespace tw {

// A linked vertex + fragment program. Throws std::runtime_error with the driver's log when the
// shaders do not compile or link.
class GlProgram {
public:
    GlProgram(const std::string& name, const char* vertexSource, const char* fragmentSource);
    ~GlProgram();
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;

    void Use() const { glUseProgram(m_Program); }
    GLint Location(const char* uniform) const { return glGetUniformLocation(m_Program, uniform); }

    void Set(const char* uniform, int value) const { glUniform1i(Location(uniform), value); }
    void Set(const char* uniform, float value) const { glUniform1f(Location(uniform), value); }
    void Set(const char* uniform, glm::vec2 value) const;
    void Set(const char* uniform, glm::vec3 value) const;
    void Set(const char* uniform, glm::vec4 value) const;
    void Set(const char* uniform, const glm::mat4& value) const;

private:
    GLuint m_Program = 0;
};

} // namespace tw
