# cmake -DTABLE=<file> -DROOT=<source folder> -P check_layers.cmake
# TABLE has one line per layer: "<name> <folder> <folder>,<folder>,..." with the folders the
# layer may include from (its own first). Fails, naming each offending line, when a source of a
# layer's folder includes a header from the folder of another layer that it may not use. A
# folder inside another layer's folder (shell/gtk inside shell) belongs to its own layer.
cmake_policy(VERSION 3.25)

file(STRINGS "${TABLE}" rows)
set(all_folders "")
foreach(row IN LISTS rows)
  string(REPLACE " " ";" fields "${row}")
  list(GET fields 1 folder)
  list(APPEND all_folders ${folder})
endforeach()

# The layer folder that holds `path` (relative to ROOT): the longest folder that is a prefix.
function(owning_folder path out)
  set(best "")
  foreach(folder IN LISTS all_folders)
    string(LENGTH "${folder}" length)
    string(LENGTH "${best}" best_length)
    if(path MATCHES "^${folder}/" AND length GREATER best_length)
      set(best ${folder})
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

set(faults "")
foreach(row IN LISTS rows)
  string(REPLACE " " ";" fields "${row}")
  list(GET fields 0 layer)
  list(GET fields 1 own)
  list(GET fields 2 allowed)
  string(REPLACE "," ";" allowed "${allowed}")
  file(GLOB_RECURSE sources RELATIVE "${ROOT}" "${ROOT}/${own}/*.hpp" "${ROOT}/${own}/*.cpp")
  foreach(source IN LISTS sources)
    owning_folder("${source}" holder)
    if(NOT holder STREQUAL own)
      continue()  # a source of a layer nested in this folder
    endif()
    file(STRINGS "${ROOT}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${line}")
      owning_folder("${header}" target)
      if(target AND NOT target IN_LIST allowed)
        string(APPEND faults "  src/${source}: includes \"${header}\", but layer ${layer} "
                             "does not use the layer of src/${target}\n")
      endif()
    endforeach()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "A layer includes a layer above it or beside it:\n${faults}")
endif()
