# VANTORELLE_SANITIZE: the sanitizers every target of the project is built with, in the form
# -fsanitize takes them ("address,undefined", "thread", "fuzzer-no-link,address,undefined");
# empty for none. A report ends the program, so a test that trips a sanitizer fails.
set(VANTORELLE_SANITIZE "" CACHE STRING "Sanitizers for every target, as -fsanitize takes them")

if(VANTORELLE_SANITIZE)
  set(sanitize_flags -fsanitize=${VANTORELLE_SANITIZE} -fno-omit-frame-pointer)
  if(VANTORELLE_SANITIZE MATCHES "undefined")
    list(APPEND sanitize_flags -fno-sanitize-recover=undefined)
    # clang's `function` check (part of `undefined`) misreads the calls into coroutine frames.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
      list(APPEND sanitize_flags -fno-sanitize=function)
    endif()
  endif()
  if(VANTORELLE_SANITIZE MATCHES "thread" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # g++ warns at each of Asio's fenced blocks that ThreadSanitizer does not model fences. The
    # handlers they guard pass between threads through the loops' locks, which it does see.
    list(APPEND sanitize_flags -Wno-tsan)
  endif()
  target_compile_options(project_options INTERFACE ${sanitize_flags})
  target_link_options(project_options INTERFACE ${sanitize_flags})
endif()
