# zx_add_resources(<target> SCRIPT <file.rc> [NAME <module>] [INCLUDES <folder>...] [DEFINES <NAME=VALUE>...]
#                  [FIXED_TEXTS])
#
# Compiles the resource script with zxrc at build time into a C++ source of tables, adds it to
# <target> (an executable, or an object or shared library: a static library would let the linker drop
# the tables' registration) and links zx_rc. The module is named after the script unless NAME says
# otherwise. The script is recompiled when it, a file it includes or an icon it names changes. Every
# string needs a Traditional Chinese text too, unless FIXED_TEXTS says that the program shows its
# English texts whatever the user's language.
function(zx_add_resources target)
  cmake_parse_arguments(R "FIXED_TEXTS" "SCRIPT;NAME" "INCLUDES;DEFINES" ${ARGN})
  if(NOT R_SCRIPT)
    message(FATAL_ERROR "zx_add_resources(${target}): SCRIPT is required")
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "STATIC_LIBRARY")
    message(FATAL_ERROR "zx_add_resources(${target}): call it on the executable, not on a static library")
  endif()
  get_filename_component(script ${R_SCRIPT} ABSOLUTE)
  if(NOT R_NAME)
    get_filename_component(R_NAME ${script} NAME_WE)
  endif()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/zxrc/${target}_${R_NAME}.cpp)
  set(args --name ${R_NAME} --depfile ${out}.d -o ${out})
  foreach(dir ${R_INCLUDES})
    get_filename_component(dir ${dir} ABSOLUTE)
    list(APPEND args -I ${dir})
  endforeach()
  foreach(define ${R_DEFINES})
    list(APPEND args -D ${define})
  endforeach()
  if(R_FIXED_TEXTS)
    list(APPEND args --fixed-texts)
  endif()
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/zxrc
    COMMAND zxrc ${args} ${script}
    DEPENDS zxrc ${script}
    DEPFILE ${out}.d
    COMMENT "Compiling resources ${R_SCRIPT}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
  target_link_libraries(${target} PRIVATE zx_rc)
endfunction()
