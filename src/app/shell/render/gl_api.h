// The OpenGL the shell's own drawing may use: the OpenGL ES 3.0 API, so every call and shader
// also runs on phones. On the desktop the same entry points come from the GL 3.3 core driver.
#pragma once
#include <GLES3/gl3.h>

#include <string>

namespace shell {

// First line of every shader: GLSL ES 3.00 and GLSL 3.30 core accept the same code below it.
#if defined(TORVANE_GLES)
inline constexpr const char* kShaderHeader = "#version 300 es\nprecision mediump float;\n";
#else
inline constexpr const char* kShaderHeader = "#version 330 core\n";
#endif

// Compiles and links a vertex and fragment shader; 0 and a message naming the stage on failure.
GLuint build_program(const char* vertex_body, const char* fragment_body, std::string& error);

}  // namespace shell
