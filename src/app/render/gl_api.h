// The OpenGL the shared drawing may use: the OpenGL ES 3.0 API, so every call and shader also runs
// on phones and in browsers (WebGL 2). On the desktop the same entry points come from the GL 3.3
// core driver. Which kind of context it is stays the host's choice: everything here asks the
// current context.
#pragma once
#include <GLES3/gl3.h>

#include <string>

namespace render {

// First lines of every shader, for the current context: GLSL ES 3.00 on an OpenGL ES context,
// GLSL 3.30 core on a desktop one; both accept the same code below them.
const char* shader_header();

// The version line alone ("#version 300 es" or "#version 330 core"), for Dear ImGui's GL backend.
const char* glsl_version();

// Compiles and links a vertex and fragment shader; 0 and a message naming the stage on failure.
GLuint build_program(const char* vertex_body, const char* fragment_body, std::string& error);

}  // namespace render
