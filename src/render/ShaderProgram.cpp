/*
 * Build compiles both stages, links them and replaces program_ only on success, so a failed
 * rebuild leaves the previous program usable. The Set overloads look a uniform up by name in
 * program_ but write to whichever program is bound, so Use has to come first. Building, setting
 * and destroying all need the GL context to be current.
 */
#include "render/ShaderProgram.hpp"

#include <epoxy/gl.h>
#include <glm/gtc/type_ptr.hpp>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace cs {
namespace {

// The stage is handed over as two strings. Length -1 marks the header as null-terminated, while
// the body's length is explicit because a string_view need not end in a zero. On failure the
// shader is deleted and 0 returned, so the caller has nothing to clean up.
GLuint Compile(GLenum stage, const char* header, std::string_view body, std::string* error) {
    const GLuint s = glCreateShader(stage);
    const char* parts[] = {header, body.data()};
    const GLint lengths[] = {-1, static_cast<GLint>(body.size())};
    glShaderSource(s, 2, parts, lengths);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        if (error)
            *error = std::string(stage == GL_VERTEX_SHADER ? "vertex: " : "fragment: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

ShaderProgram::~ShaderProgram() {
    if (program_) glDeleteProgram(program_);
}

bool ShaderProgram::Build(const char* header, std::string_view vertex, std::string_view fragment,
                          std::string* error) {
    const GLuint vs = Compile(GL_VERTEX_SHADER, header, vertex, error);
    if (!vs) return false;
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, header, fragment, error);
    if (!fs) {
        glDeleteShader(vs);
        return false;
    }
    const GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // Attached shaders are only flagged here and go away with the program, so from now on p is the
    // one object left to delete if linking failed.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        if (error) *error = std::string("link: ") + log;
        glDeleteProgram(p);
        return false;
    }
    if (program_) glDeleteProgram(program_);
    program_ = p;
    return true;
}

void ShaderProgram::ReleaseCompiler() {
    // Mesa keeps its GLSL built-in function library (6-7 MB of heap) for the context's life
    // unless released; the call is core from GL 4.1 and GLES 2, and in ARB_ES2_compatibility.
    if (!epoxy_is_desktop_gl() || epoxy_gl_version() >= 41 ||
        epoxy_has_gl_extension("GL_ARB_ES2_compatibility"))
        glReleaseShaderCompiler();
#ifdef __GLIBC__
    // The freed blocks sit below live ones, where free() never hands pages back by itself.
    malloc_trim(0);
#endif
}

void ShaderProgram::Use() const {
    glUseProgram(program_);
}
// Gives -1 for a name that is not an active uniform, for instance one the linker optimised away.
// glUniform calls ignore -1, so setting such a name does nothing.
int ShaderProgram::Location(const char* name) const {
    return glGetUniformLocation(program_, name);
}
void ShaderProgram::Set(const char* name, int v) const {
    glUniform1i(Location(name), v);
}
void ShaderProgram::Set(const char* name, float v) const {
    glUniform1f(Location(name), v);
}
void ShaderProgram::Set(const char* name, glm::vec2 v) const {
    glUniform2fv(Location(name), 1, glm::value_ptr(v));
}
void ShaderProgram::Set(const char* name, glm::vec3 v) const {
    glUniform3fv(Location(name), 1, glm::value_ptr(v));
}
void ShaderProgram::Set(const char* name, glm::vec4 v) const {
    glUniform4fv(Location(name), 1, glm::value_ptr(v));
}
void ShaderProgram::Set(const char* name, const glm::mat4& m) const {
    glUniformMatrix4fv(Location(name), 1, GL_FALSE, glm::value_ptr(m));
}

}  // namespace cs
