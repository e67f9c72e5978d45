# Helpers that turn files into C++ byte arrays; used by the build scripts below.

# hex_array(<out-var> <file>): the file's bytes as "0x..,0x..," lines.
function(hex_array out file)
  file(READ "${file}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
  # Break the lines every 32 bytes so compilers and editors stay happy.
  string(REGEX REPLACE "((0x..,){32})" "\\1\n" hex "${hex}")
  set(${out} "${hex}" PARENT_SCOPE)
endfunction()

# write_if_changed(<file> <text>): keeps the file's time when the text is the same.
function(write_if_changed file text)
  if(EXISTS "${file}")
    file(READ "${file}" old)
    if(old STREQUAL text)
      return()
    endif()
  endif()
  file(WRITE "${file}" "${text}")
endfunction()
