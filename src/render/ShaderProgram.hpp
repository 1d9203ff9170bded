#pragma once
#include <string>
#include <string_view>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace cs {

/// A linked GLSL program. Sources are written once for GL 3.3 core and GLES 3.0: the version
/// header is put in front of each stage.
class ShaderProgram {
public:
    ShaderProgram() = default;
    ~ShaderProgram();
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;

    /// False with the compiler's log in `error` when a stage does not compile or link.
    bool Build(const char* header, std::string_view vertex, std::string_view fragment,
               std::string* error);
    /// Lets the GL drop what its compiler keeps between builds and returns the freed heap to
    /// the system. Call after a batch of builds; a later Build still works (it costs the
    /// compiler's start-up again).
    static void ReleaseCompiler();
    void Use() const;
    unsigned Id() const { return program_; }
    int Location(const char* name) const;

    void Set(const char* name, int v) const;
    void Set(const char* name, float v) const;
    void Set(const char* name, glm::vec2 v) const;
    void Set(const char* name, glm::vec3 v) const;
    void Set(const char* name, glm::vec4 v) const;
    void Set(const char* name, const glm::mat4& m) const;

private:
    unsigned program_ = 0;
};

}  // namespace cs
