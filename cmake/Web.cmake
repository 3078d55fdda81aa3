# The browser build (emscripten): the third-party libraries scripts/web/third-party fetched and
# built, under the target names the desktop build finds them by, so the rest of the build is the same.

set(TORVANE_WEB_DEPS ${CMAKE_SOURCE_DIR}/build/web-deps CACHE PATH "Third-party sources and builds for the browser")
set(_prefix ${TORVANE_WEB_DEPS}/prefix)
foreach(s sources sqlite sdl2 sodium)
  if(NOT EXISTS ${TORVANE_WEB_DEPS}/stamps/${s})
    message(FATAL_ERROR "${TORVANE_WEB_DEPS} has no ${s}: run scripts/web/install-deps first (make web does)")
  endif()
endforeach()

# Every object of the game, and its link: exceptions as JavaScript-assisted unwinding, which
# matches typed catches in every configuration of this emscripten.
add_compile_options(-fexceptions)
# This clang warns that its own libc++'s coroutine header is on the way out; nothing to do here.
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-deprecated-experimental-coroutine>)
add_link_options(-fexceptions)

# Header-only libraries come from the machine's Debian packages, seen through a folder of their
# own: the whole of /usr/include would put glibc's headers in front of the browser's libc.
set(_inc ${TORVANE_WEB_DEPS}/include)
file(MAKE_DIRECTORY ${_inc})
foreach(h nlohmann stb tiny_gltf.h)
  if(NOT EXISTS ${_inc}/${h})
    file(CREATE_LINK /usr/include/${h} ${_inc}/${h} SYMBOLIC)
  endif()
endforeach()
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${_inc})

# SQLite from its amalgamation: one thread, no loadable extensions.
add_library(torvane_sqlite STATIC ${TORVANE_WEB_DEPS}/src/sqlite/sqlite3.c)
target_compile_definitions(torvane_sqlite PRIVATE SQLITE_THREADSAFE=0 SQLITE_OMIT_LOAD_EXTENSION SQLITE_DQS=0)
target_compile_options(torvane_sqlite PRIVATE -O2 -w)
target_include_directories(torvane_sqlite SYSTEM PUBLIC ${TORVANE_WEB_DEPS}/src/sqlite)
add_library(SQLite::SQLite3 ALIAS torvane_sqlite)

add_library(PkgConfig::SODIUM STATIC IMPORTED)
set_target_properties(PkgConfig::SODIUM PROPERTIES IMPORTED_LOCATION ${_prefix}/lib/libsodium.a
  INTERFACE_INCLUDE_DIRECTORIES ${_prefix}/include)

add_library(SDL2::SDL2 STATIC IMPORTED)
set_target_properties(SDL2::SDL2 PROPERTIES IMPORTED_LOCATION ${_prefix}/lib/libSDL2.a
  INTERFACE_INCLUDE_DIRECTORIES ${_prefix}/include/SDL2)

# Dear ImGui and its SDL2 and OpenGL 3 (ES 3 / WebGL 2) back ends, from the Debian source.
set(_imgui ${TORVANE_WEB_DEPS}/src/imgui-1.86)
add_library(torvane_imgui STATIC ${_imgui}/imgui.cpp ${_imgui}/imgui_draw.cpp ${_imgui}/imgui_tables.cpp
  ${_imgui}/imgui_widgets.cpp ${_imgui}/backends/imgui_impl_sdl.cpp ${_imgui}/backends/imgui_impl_opengl3.cpp)
target_compile_definitions(torvane_imgui PUBLIC IMGUI_IMPL_OPENGL_ES3)
target_compile_options(torvane_imgui PRIVATE -O2 -w)
target_include_directories(torvane_imgui SYSTEM PUBLIC ${_imgui} ${_imgui}/backends)
target_link_libraries(torvane_imgui PUBLIC SDL2::SDL2)
