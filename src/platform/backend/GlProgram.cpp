/*
 * Builds a shader program from two source strings and sends uniform values to it. Each stage is
 * adapted to the GL in use, compiled and checked, then both are linked; a failure at any step
 * frees the GL objects made so far and throws with the driver's log. The uniform setters act on
 * the program currently in use, so Use() has to come before Set().
 */
#include "platform/backend/GlProgram.h"

#include <glm/gtc/type_ptr.hpp>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace tw {

namespace {

std::string ShaderLog(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // At least one zero byte is kept, so a driver that reports no log yields an empty string.
    std::vector<char> log(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
    glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
    return log.data();
}

// The shaders are written once, for GLSL 3.30 core; OpenGL ES gets its own first line.
std::string ForThisGl(const char* source) {
    const std::string_view text(source);
    const std::string_view desktop(GLSL_DESKTOP_VERSION);
    if (OPENGL_ES && text.starts_with(desktop)) {
        return GLSL_ES_VERSION + std::string(text.substr(desktop.size()));
    }
    return std::string(text);
}

GLuint Compile(const std::string& name, GLenum stage, const char* desktopSource) {
    const std::string text = ForThisGl(desktopSource);
    const char* source = text.c_str();
    const GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        const std::string log = ShaderLog(shader);
        glDeleteShader(shader);
        throw std::runtime_error(name + (stage == GL_VERTEX_SHADER ? " vertex" : " fragment") +
                                 " shader: " + log);
    }
    return shader;
}

} // namespace

GlProgram::GlProgram(const std::string& name, const char* vertexSource, const char* fragmentSource) {
    const GLuint vertex = Compile(name, GL_VERTEX_SHADER, vertexSource);
    GLuint fragment = 0;
    try {
        fragment = Compile(name, GL_FRAGMENT_SHADER, fragmentSource);
    } catch (...) {
        // Nothing else owns the vertex shader yet, so it would leak if the fragment stage threw.
        glDeleteShader(vertex);
        throw;
    }
    m_Program = glCreateProgram();
    glAttachShader(m_Program, vertex);
    glAttachShader(m_Program, fragment);
    glLinkProgram(m_Program);
    // Attached shaders are only marked here; GL frees them together with the program.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(m_Program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        GLint length = 0;
        glGetProgramiv(m_Program, GL_INFO_LOG_LENGTH, &length);
        std::vector<char> log(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
        glGetProgramInfoLog(m_Program, static_cast<GLsizei>(log.size()), nullptr, log.data());
        // The destructor does not run when a constructor throws, so the program is deleted by
        // hand.
        glDeleteProgram(m_Program);
        throw std::runtime_error(name + " program: " + log.data());
    }
}

GlProgram::~GlProgram() {
    glDeleteProgram(m_Program);
}

void GlProgram::Set(const char* uniform, glm::vec2 value) const {
    glUniform2fv(Location(uniform), 1, glm::value_ptr(value));
}

void GlProgram::Set(const char* uniform, glm::vec3 value) const {
    glUniform3fv(Location(uniform), 1, glm::value_ptr(value));
}

void GlProgram::Set(const char* uniform, glm::vec4 value) const {
    glUniform4fv(Location(uniform), 1, glm::value_ptr(value));
}

// GL_FALSE means no transpose: glm already stores matrices column by column, as GL expects.
void GlProgram::Set(const char* uniform, const glm::mat4& value) const {
    glUniformMatrix4fv(Location(uniform), 1, GL_FALSE, glm::value_ptr(value));
}

} // namespace tw
