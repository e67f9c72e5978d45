# The program's layers, one library each, and the check that holds every include to them.
# A layer links only the layers below it; the check holds each folder's includes to the same
# list, so an include that runs back up fails the build. It covers src/ and, through
# vantorelle_include_rules, the folders outside it that use the layers (the tools, the tests).

# vantorelle_layer(<name> <folder> [BUILT_IF <variable>] [USES <layer>...] [SOURCES <file>...]):
# the library vantorelle_<name> of the sources in src/<folder>, linked to the layers it uses. A
# layer without sources is one of headers only, an INTERFACE library. With BUILT_IF the library is
# declared only while <variable> is on; the layer check holds the folder to its uses either way.
function(vantorelle_layer name folder)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "BUILT_IF" "USES;SOURCES")
  set_property(GLOBAL APPEND PROPERTY VANTORELLE_LAYERS ${name})
  set_property(GLOBAL PROPERTY VANTORELLE_LAYER_FOLDER_${name} ${folder})
  set_property(GLOBAL PROPERTY VANTORELLE_LAYER_USES_${name} "${arg_USES}")
  if(DEFINED arg_BUILT_IF AND NOT ${arg_BUILT_IF})
    return()
  endif()
  if(arg_SOURCES)
    add_library(vantorelle_${name} STATIC ${arg_SOURCES})
    set(scope PUBLIC)
  else()
    add_library(vantorelle_${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(vantorelle_${name} ${scope} ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(vantorelle_${name} ${scope} project_options)
  foreach(used IN LISTS arg_USES)
    target_link_libraries(vantorelle_${name} ${scope} vantorelle_${used})
  endforeach()
endfunction()

# vantorelle_include_rules(<folder> [USES <layer>...] [HEADERS <header>...]): the sources of
# <folder> (relative to the project, a nested folder with rules of its own excepted) may include
# the layers named in USES and the layers below them, and of the other layers the HEADERS named
# (as included: "actions/key_script.hpp"). Layers not configured in this build are passed over.
function(vantorelle_include_rules folder)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "USES;HEADERS")
  set_property(GLOBAL APPEND PROPERTY VANTORELLE_INCLUDE_RULES ${folder})
  set_property(GLOBAL PROPERTY VANTORELLE_RULE_USES_${folder} "${arg_USES}")
  set_property(GLOBAL PROPERTY VANTORELLE_RULE_HEADERS_${folder} "${arg_HEADERS}")
endfunction()

# The folders (under src/) of `layers` and of every layer they use, directly or through another.
function(_vantorelle_reach out)
  set(reach "")
  set(todo ${ARGN})
  while(todo)
    list(POP_FRONT todo current)
    get_property(known GLOBAL PROPERTY VANTORELLE_LAYER_FOLDER_${current} SET)
    if(NOT known OR current IN_LIST reach)
      continue()
    endif()
    list(APPEND reach ${current})
    get_property(uses GLOBAL PROPERTY VANTORELLE_LAYER_USES_${current})
    list(APPEND todo ${uses})
  endwhile()
  set(folders "")
  foreach(reached IN LISTS reach)
    get_property(folder GLOBAL PROPERTY VANTORELLE_LAYER_FOLDER_${reached})
    list(APPEND folders ${folder})
  endforeach()
  set(${out} "${folders}" PARENT_SCOPE)
endfunction()

# The build's include check, once every layer and rule is declared: runs with every build in
# which a checked source changed.
function(vantorelle_layer_check)
  get_property(layers GLOBAL PROPERTY VANTORELLE_LAYERS)
  set(table "")
  foreach(layer IN LISTS layers)
    _vantorelle_reach(folders ${layer})
    get_property(own GLOBAL PROPERTY VANTORELLE_LAYER_FOLDER_${layer})
    list(JOIN folders "," folders)
    string(APPEND table "${layer} ${own} ${folders}\n")
  endforeach()

  get_property(rules GLOBAL PROPERTY VANTORELLE_INCLUDE_RULES)
  set(users "")
  set(checked "${PROJECT_SOURCE_DIR}/src")
  foreach(folder IN LISTS rules)
    get_property(uses GLOBAL PROPERTY VANTORELLE_RULE_USES_${folder})
    get_property(headers GLOBAL PROPERTY VANTORELLE_RULE_HEADERS_${folder})
    _vantorelle_reach(folders ${uses})
    list(APPEND folders ${headers})
    list(JOIN folders "," folders)
    string(APPEND users "${folder} ${folders}\n")
    list(APPEND checked "${PROJECT_SOURCE_DIR}/${folder}")
  endforeach()

  set(table_file "${PROJECT_BINARY_DIR}/layers.txt")
  set(users_file "${PROJECT_BINARY_DIR}/layer_users.txt")
  file(WRITE "${table_file}" "${table}")
  file(WRITE "${users_file}" "${users}")
  set(globs "")
  foreach(folder IN LISTS checked)
    list(APPEND globs "${folder}/*.hpp" "${folder}/*.cpp")
  endforeach()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${globs})
  set(stamp "${PROJECT_BINARY_DIR}/layers.checked")
  add_custom_command(
    OUTPUT "${stamp}"
    COMMAND "${CMAKE_COMMAND}" -DTABLE=${table_file} -DROOT=${PROJECT_SOURCE_DIR}/src
            -DUSERS=${users_file} -DUSERS_ROOT=${PROJECT_SOURCE_DIR}
            -P "${PROJECT_SOURCE_DIR}/cmake/check_layers.cmake"
    COMMAND "${CMAKE_COMMAND}" -E touch "${stamp}"
    DEPENDS ${sources} "${table_file}" "${users_file}"
            "${PROJECT_SOURCE_DIR}/cmake/check_layers.cmake"
    COMMENT "Checking that no layer includes a layer above it"
    VERBATIM)
  add_custom_target(layer_check ALL DEPENDS "${stamp}")
endfunction()
