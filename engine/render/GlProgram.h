#pragma once
// A linked GLSL program with cached uniform locations. Needs a current GL context.
#include "engine/core/Math.h"

#include <epoxy/gl.h>

#include <memory>
#include <string>
#include <unordered_map>

namespace engine {

class GlProgram {
public:
    // Null with `error` set when a stage fails to compile or the program fails to link.
    static std::unique_ptr<GlProgram> build(const char* vertexSource, const char* fragmentSource, std::string& error);
    ~GlProgram();
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;

    void use() const;
    void set(const char* name, int v);
    void set(const char* name, float v);
    void set(const char* name, const Vec2& v);
    void set(const char* name, const Vec3& v);
    void set(const char* name, const Vec4& v);
    void set(const char* name, const glm::mat3& m);
    void set(const char* name, const Mat4& m);
    // Uniform arrays, by the name of their first element ("uLights[0]").
    void setArray(const char* name, const Vec3* v, GLsizei count);
    void setArray(const char* name, const Vec4* v, GLsizei count);
    void setArray(const char* name, const float* v, GLsizei count);
    // A uniform array of matrices, from its first element.
    void set(const char* name, const Mat4* m, int count);

private:
    GlProgram() = default;
    GLint location(const char* name);
    GLuint id_ = 0;
    std::unordered_map<std::string, GLint> locations_;
};

}  // namespace engine
