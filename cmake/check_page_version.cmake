# Fails the configuration when the page's package (ui/package.json and its lock file) carries
# another version than the project.
function(check_page_version file version)
  if(NOT version STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "ui/${file} gives the version \"${version}\", the project "
      "${PROJECT_VERSION}: the version is set in CMakeLists.txt, and the page's package copies it")
  endif()
endfunction()

file(READ "${PROJECT_SOURCE_DIR}/ui/package.json" package)
string(JSON version ERROR_VARIABLE unused GET "${package}" version)
check_page_version(package.json "${version}")

file(READ "${PROJECT_SOURCE_DIR}/ui/package-lock.json" lock)
string(JSON version ERROR_VARIABLE unused GET "${lock}" version)
check_page_version(package-lock.json "${version}")
string(JSON packages ERROR_VARIABLE unused GET "${lock}" packages)
string(JSON version ERROR_VARIABLE unused GET "${packages}" "" version)
check_page_version(package-lock.json "${version}")

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  "${PROJECT_SOURCE_DIR}/ui/package.json" "${PROJECT_SOURCE_DIR}/ui/package-lock.json")
