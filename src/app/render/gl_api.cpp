// Shader compilation shared by the renderers.
#include "app/render/gl_api.h"

#include <cstring>
#include <vector>

namespace render {

namespace {

// Builds shader programs that suit either an OpenGL ES or a desktop context, told apart by the
// start of the GL version string. build_program() compiles both stages through compile(), which
// puts shader_header() before each body, then links them. Every call asks the current context, so
// one must be current; without a version string the desktop header is used.
bool is_es_context() {
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  return version && std::strncmp(version, "OpenGL ES", 9) == 0;
}

}  // namespace

const char* shader_header() {
  return is_es_context() ? "#version 300 es\nprecision mediump float;\n" : "#version 330 core\n";
}

const char* glsl_version() {
  return is_es_context() ? "#version 300 es" : "#version 330 core";
}

namespace {

GLuint compile(GLenum stage, const char* body, std::string& error) {
  GLuint s = glCreateShader(stage);
  // The header goes first because GLSL wants #version before any other code; bodies must therefore
  // not carry their own.
  const char* parts[] = {shader_header(), body};
  glShaderSource(s, 2, parts, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
    // At least one zeroed byte, so an empty log still reads as an empty string.
    std::vector<char> log(static_cast<size_t>(len > 1 ? len : 1));
    glGetShaderInfoLog(s, len, nullptr, log.data());
    error = std::string(stage == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log.data();
    glDeleteShader(s);
    return 0;
  }
  return s;
}

}  // namespace

GLuint build_program(const char* vertex_body, const char* fragment_body, std::string& error) {
  GLuint vs = compile(GL_VERTEX_SHADER, vertex_body, error);
  if (!vs) return 0;
  GLuint fs = compile(GL_FRAGMENT_SHADER, fragment_body, error);
  if (!fs) {
    glDeleteShader(vs);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  // Attached shaders are only marked for deletion here and go when the program does, so the
  // program alone needs freeing.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetProgramiv(p, GL_INFO_LOG_LENGTH, &len);
    std::vector<char> log(static_cast<size_t>(len > 1 ? len : 1));
    glGetProgramInfoLog(p, len, nullptr, log.data());
    error = std::string("shader link: ") + log.data();
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

}  // namespace render
