/*
 * Builds a program from a vertex and a fragment source and sets its uniforms by name, asking the
 * driver for each name's location once per program. The constructor is private, so build() is the
 * way to get an instance, and it hands one out only after a successful link. The setters write to
 * whichever program is current, so use() must come before them.
 */
#include "engine/render/GlProgram.h"

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <vector>

namespace engine {

namespace {

GLuint compile(GLenum stage, const char* source, std::string& error) {
    GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &len);
        // One zeroed byte at least, so log.data() is a terminated string even when the driver
        // reports a length of 0.
        std::vector<char> log(static_cast<size_t>(std::max(len, 1)));
        glGetShaderInfoLog(shader, len, nullptr, log.data());
        error = std::string(stage == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log.data();
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

std::unique_ptr<GlProgram> GlProgram::build(const char* vertexSource, const char* fragmentSource, std::string& error) {
    GLuint vs = compile(GL_VERTEX_SHADER, vertexSource, error);
    if (!vs) return nullptr;
    GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentSource, error);
    if (!fs) {
        glDeleteShader(vs);
        return nullptr;
    }
    // From here the unique_ptr owns the program: the early return on a failed link deletes it
    // through the destructor.
    std::unique_ptr<GlProgram> p(new GlProgram());
    p->id_ = glCreateProgram();
    glAttachShader(p->id_, vs);
    glAttachShader(p->id_, fs);
    glLinkProgram(p->id_);
    // Attached shaders are only marked for deletion here; GL frees them when the program goes.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p->id_, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetProgramiv(p->id_, GL_INFO_LOG_LENGTH, &len);
        std::vector<char> log(static_cast<size_t>(std::max(len, 1)));
        glGetProgramInfoLog(p->id_, len, nullptr, log.data());
        error = std::string("shader link: ") + log.data();
        return nullptr;
    }
    return p;
}

GlProgram::~GlProgram() {
    if (id_) glDeleteProgram(id_);
}

void GlProgram::use() const { glUseProgram(id_); }

// A name the linked program does not have gives -1, which is cached too. The glUniform calls
// silently ignore -1, so a misspelt or optimised-out uniform raises no error.
GLint GlProgram::location(const char* name) {
    auto it = locations_.find(name);
    if (it != locations_.end()) return it->second;
    GLint loc = glGetUniformLocation(id_, name);
    locations_.emplace(name, loc);
    return loc;
}

void GlProgram::set(const char* name, int v) { glUniform1i(location(name), v); }
void GlProgram::set(const char* name, float v) { glUniform1f(location(name), v); }
void GlProgram::set(const char* name, const Vec2& v) { glUniform2fv(location(name), 1, glm::value_ptr(v)); }
void GlProgram::set(const char* name, const Vec3& v) { glUniform3fv(location(name), 1, glm::value_ptr(v)); }
void GlProgram::set(const char* name, const Vec4& v) { glUniform4fv(location(name), 1, glm::value_ptr(v)); }
// No transpose, because glm stores matrices by column as GL expects.
void GlProgram::set(const char* name, const glm::mat3& m) {
    glUniformMatrix3fv(location(name), 1, GL_FALSE, glm::value_ptr(m));
}
void GlProgram::set(const char* name, const Mat4& m) {
    glUniformMatrix4fv(location(name), 1, GL_FALSE, glm::value_ptr(m));
}
// The count is in vectors, not floats: 3 sends 9 floats. v[0] is taken whatever the count, so v
// must point at a real element.
void GlProgram::setArray(const char* name, const Vec3* v, GLsizei count) {
    glUniform3fv(location(name), count, glm::value_ptr(v[0]));
}
void GlProgram::setArray(const char* name, const Vec4* v, GLsizei count) {
    glUniform4fv(location(name), count, glm::value_ptr(v[0]));
}
void GlProgram::setArray(const char* name, const float* v, GLsizei count) { glUniform1fv(location(name), count, v); }

// A count of zero or less returns before m is touched, so an empty array may be passed.
void GlProgram::set(const char* name, const Mat4* m, int count) {
    if (count > 0) glUniformMatrix4fv(location(name), count, GL_FALSE, glm::value_ptr(m[0]));
}

}  // namespace engine
