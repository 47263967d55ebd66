# Header-only libraries from the distribution (Debian libcli11-dev and
# nlohmann-json3-dev), as the targets CLI11::CLI11 and
# nlohmann_json::nlohmann_json.
#
# A cross build searches only the target's root, where they are not
# installed. Their headers are plain C++, so the host's copies serve, but
# /usr/include itself must never reach a Windows compile (glibc's headers
# would shadow MinGW's): only the library's own folder is linked into a
# folder of the build tree.

function(danvore_header_only target package header_dir probe)
  if(TARGET ${target})
    return()
  endif()
  if(NOT CMAKE_CROSSCOMPILING)
    find_package(${package} CONFIG QUIET)
    if(TARGET ${target})
      return()
    endif()
  endif()
  find_path(${package}_HOST_INCLUDE ${header_dir}/${probe}
            PATHS /usr/include /usr/local/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(NOT ${package}_HOST_INCLUDE)
    message(FATAL_ERROR "${package} not found: install it (scripts/deps.sh)")
  endif()
  set(shim ${CMAKE_BINARY_DIR}/host-headers/${package})
  file(MAKE_DIRECTORY ${shim})
  file(CREATE_LINK ${${package}_HOST_INCLUDE}/${header_dir} ${shim}/${header_dir} SYMBOLIC)
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  target_include_directories(${target} INTERFACE ${shim})
endfunction()

danvore_header_only(CLI11::CLI11 CLI11 CLI CLI.hpp)
danvore_header_only(nlohmann_json::nlohmann_json nlohmann_json nlohmann json.hpp)
