# Build helpers shared by every folder.

find_program(MRL_WINDRES NAMES x86_64-w64-mingw32-windres windres REQUIRED)

# Compiles a resource script into a standard .res file. INCLUDES are further
# folders searched for the script's includes and the files it names (data
# files made by the build).
#   mrl_compile_resources(<output.res> <script.rc> [DEPENDS files...] [INCLUDES folders...])
function(mrl_compile_resources out rc)
  cmake_parse_arguments(ARG "" "" "DEPENDS;INCLUDES" ${ARGN})
  get_filename_component(rc_dir ${rc} DIRECTORY)
  set(include_args)
  foreach(dir ${ARG_INCLUDES})
    list(APPEND include_args -I${dir})
  endforeach()
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${MRL_WINDRES} --preprocessor=cpp
            -I${rc_dir} -I${PROJECT_SOURCE_DIR}/res -I${PROJECT_SOURCE_DIR}/common/util ${include_args}
            -c 65001 -i ${rc} -O res -o ${out}
    DEPENDS ${rc} ${ARG_DEPENDS}
    COMMENT "Compiling resources ${rc}"
    VERBATIM)
endfunction()

# Gives a module its own resources: the script is compiled and the .res file
# is carried in the module's ".mrlrsrc" section, where the stand-in's
# resource functions find it.
#   mrl_embed_resources(<target> <script.rc> [DEPENDS files...])
function(mrl_embed_resources target rc)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  set(res ${CMAKE_CURRENT_BINARY_DIR}/${target}.res)
  set(asm ${CMAKE_CURRENT_BINARY_DIR}/${target}_rsrc.S)
  mrl_compile_resources(${res} ${rc} DEPENDS ${ARG_DEPENDS})
  set(content
    "    .section .mrlrsrc,\"a\",@progbits\n"
    "    .incbin \"${res}\"\n"
    "    .section .note.GNU-stack,\"\",@progbits\n")
  string(CONCAT content ${content})
  # Written only when it changes, so that configuring again rebuilds nothing.
  set(old "")
  if(EXISTS ${asm})
    file(READ ${asm} old)
  endif()
  if(NOT old STREQUAL content)
    file(WRITE ${asm} "${content}")
  endif()
  set_source_files_properties(${asm} PROPERTIES OBJECT_DEPENDS ${res})
  target_sources(${target} PRIVATE ${asm})
endfunction()

# A deliverable library: "<name>.so" (no "lib" prefix) in the driver folder,
# only its declared exports visible.
function(mrl_deliverable name)
  add_library(${name} SHARED ${ARGN})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY ${MRL_DRIVER_DIR})
  target_link_libraries(${name} PRIVATE win32plat)
  if(NOT MRL_SANITIZE)
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()
endfunction()

# A test program of one source folder, each test run by ctest in a process of
# its own (every test gets a fresh machine root).
#   mrl_test(<name> SOURCES files... LIBS libs...)
function(mrl_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE mrltest ${ARG_LIBS} GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()
