// The OpenGL the shell's own drawing may use: the OpenGL ES 3.0 API, so every call and shader
// also runs on phones. On the desktop the same entry points come from the GL 3.3 core driver.
#pragma once
#include <GLES3/gl3.h>

#include <string>

namespace shell {

// First lines of every shader, for the current context: GLSL ES 3.00 on an OpenGL ES context,
// GLSL 3.30 core on a desktop one; both accept the same code below them.
const char* shader_header();

// Compiles and links a vertex and fragment shader; 0 and a message naming the stage on failure.
GLuint build_program(const char* vertex_body, const char* fragment_body, std::string& error);

}  // namespace shell
