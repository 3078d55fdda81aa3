# One helper makes each module and each test executable, so every folder is built the same way.

# A module is an object library of every .cpp in its folder and the folder's rooms (the
# platform's core/, physics/ ...). Object libraries keep the static registrations of behaviour
# types, which a static archive would let the linker drop.
function(torvane_add_module name dir)
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  if(NOT _srcs)
    set(_srcs ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} OBJECT ${_srcs})
  target_compile_options(${name} PRIVATE ${TORVANE_WARNINGS})
endfunction()

# Links the whole engine and game into a target: objects of every module, explicitly,
# because object files do not travel through transitive links.
function(torvane_link_all target)
  set(_objs $<TARGET_OBJECTS:torvane_platform>)
  foreach(m IN LISTS TORVANE_SYSTEM_MODULES)
    list(APPEND _objs $<TARGET_OBJECTS:torvane_${m}>)
    target_link_libraries(${target} PRIVATE torvane_${m})
  endforeach()
  target_sources(${target} PRIVATE ${_objs})
  target_link_libraries(${target} PRIVATE torvane_platform)
  if(TARGET torvane_app AND NOT target STREQUAL "torvane")
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:torvane_app>)
  endif()
endfunction()

# One GoogleTest executable per tests/ folder, mirroring src/. Test names are the suites' own case
# names (every table names its rows), without the printed parameter bytes.
function(torvane_add_test_dir folder)
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT _srcs)
    return()
  endif()
  set(_name ${folder}_tests)
  add_executable(${_name} ${_srcs})
  target_compile_options(${_name} PRIVATE ${TORVANE_WARNINGS})
  target_include_directories(${_name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  if(folder STREQUAL "platform")
    # The engine's own tests need none of the game, so they build while the game is broken.
    target_sources(${_name} PRIVATE $<TARGET_OBJECTS:torvane_platform>)
    target_link_libraries(${_name} PRIVATE torvane_platform)
  else()
    torvane_link_all(${_name})
  endif()
  target_link_libraries(${_name} PRIVATE GTest::gtest GTest::gmock GTest::gtest_main)
  if(NOT folder STREQUAL "platform")
    add_dependencies(${_name} torvane)
  endif()
  if(folder STREQUAL "app")
    # Real windows under one X server and real processes: run them one at a time, away from the
    # load of the parallel tests, so input and frame timing are what the tests expect.
    gtest_discover_tests(${_name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES TIMEOUT 300 RUN_SERIAL TRUE)
  else()
    gtest_discover_tests(${_name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES TIMEOUT 300)
  endif()
endfunction()
