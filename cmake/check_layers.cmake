# cmake -DTABLE=<file> -DROOT=<source folder> [-DUSERS=<file> -DUSERS_ROOT=<folder>]
#       -P check_layers.cmake
# TABLE has one line per layer: "<name> <folder> <folder>,<folder>,..." with the folders the
# layer may include from (its own first). Fails, naming each offending line, when a source of a
# layer's folder includes a header from the folder of another layer that it may not use. A
# folder inside another layer's folder (shell/gtk inside shell) belongs to its own layer.
# USERS has one line per folder under USERS_ROOT whose sources use the layers without being
# one: "<folder> <allowed>,<allowed>,..." with the layer folders it may include from and the
# single headers of other layers it may include. A folder inside another folder of USERS has its
# own line. Includes of headers outside the layers (its own, the tests' helpers) pass.
cmake_policy(VERSION 3.25)

# The lines of `file` into `out_lines`, and the field of each line at index ARGV3 (its folder)
# into `out_folders`.
function(read_rows file out_lines out_folders)
  file(STRINGS "${file}" lines)
  set(folders "")
  foreach(line IN LISTS lines)
    string(REPLACE " " ";" fields "${line}")
    list(GET fields ${ARGN} folder)
    list(APPEND folders ${folder})
  endforeach()
  set(${out_lines} "${lines}" PARENT_SCOPE)
  set(${out_folders} "${folders}" PARENT_SCOPE)
endfunction()

# Of `folders`, the longest that holds `path` (relative to their root), or "" for none.
function(owning_folder path folders out)
  set(best "")
  foreach(folder IN LISTS folders)
    string(LENGTH "${folder}" length)
    string(LENGTH "${best}" best_length)
    if(path MATCHES "^${folder}/" AND length GREATER best_length)
      set(best ${folder})
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

read_rows("${TABLE}" layer_rows layer_folders 1)

# Adds to `faults` a line for each include of the sources in `root`/`own` (those of nested
# folders in `siblings` excepted) that names a layer folder outside `allowed`; `who` names the
# including side in the text.
function(check_folder root own siblings allowed who)
  file(GLOB_RECURSE sources RELATIVE "${root}" "${root}/${own}/*.hpp" "${root}/${own}/*.cpp")
  foreach(source IN LISTS sources)
    owning_folder("${source}" "${siblings}" holder)
    if(NOT holder STREQUAL own)
      continue()  # a source of a folder nested in this one, checked with its own line
    endif()
    file(STRINGS "${root}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${line}")
      owning_folder("${header}" "${layer_folders}" target)
      if(target AND NOT target IN_LIST allowed AND NOT header IN_LIST allowed)
        string(APPEND faults "  ${source_prefix}${source}: includes \"${header}\", but ${who} "
                             "does not use the layer of src/${target}\n")
      endif()
    endforeach()
  endforeach()
  set(faults "${faults}" PARENT_SCOPE)
endfunction()

set(faults "")
set(source_prefix "src/")
foreach(row IN LISTS layer_rows)
  string(REPLACE " " ";" fields "${row}")
  list(GET fields 0 layer)
  list(GET fields 1 own)
  list(GET fields 2 allowed)
  string(REPLACE "," ";" allowed "${allowed}")
  check_folder("${ROOT}" "${own}" "${layer_folders}" "${allowed}" "layer ${layer}")
endforeach()

if(DEFINED USERS)
  read_rows("${USERS}" user_rows user_folders 0)
  set(source_prefix "")
  foreach(row IN LISTS user_rows)
    string(REPLACE " " ";" fields "${row}")
    list(GET fields 0 own)
    list(LENGTH fields count)
    set(allowed "")
    if(count GREATER 1)
      list(GET fields 1 allowed)
      string(REPLACE "," ";" allowed "${allowed}")
    endif()
    check_folder("${USERS_ROOT}" "${own}" "${user_folders}" "${allowed}" "${own}")
  endforeach()
endif()

if(faults)
  message(FATAL_ERROR "A layer includes a layer above it or beside it:\n${faults}")
endif()
