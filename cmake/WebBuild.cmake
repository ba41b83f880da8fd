# The web build (emscripten). Included from the top-level CMakeLists.txt when EMSCRIPTEN is set.
#
# The header-only packages come from Debian's /usr/include, which must not be on an emscripten
# include path (its C library headers would shadow the wasm ones). Their headers are copied into
# the build folder and tiny config files there define the same imported targets that the Debian
# packages export, so the rest of the build finds them with its usual find_package calls.
set(HS_STAGED ${CMAKE_BINARY_DIR}/staged)
foreach(dir nlohmann CLI)
  if(NOT EXISTS /usr/include/${dir})
    message(FATAL_ERROR "/usr/include/${dir} is missing: install the packages of scripts/packages.txt")
  endif()
  file(COPY /usr/include/${dir} DESTINATION ${HS_STAGED}/include)
endforeach()

function(hs_stage_package name target version)
  set(dir ${HS_STAGED}/cmake/${name})
  file(WRITE ${dir}/${name}Config.cmake
    "if(NOT TARGET ${target})\n"
    "  add_library(${target} INTERFACE IMPORTED)\n"
    "  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES \"${HS_STAGED}/include\")\n"
    "endif()\n")
  file(WRITE ${dir}/${name}ConfigVersion.cmake
    "set(PACKAGE_VERSION ${version})\n"
    "string(REGEX MATCH \"^[0-9]+\" _major \"\${PACKAGE_FIND_VERSION}\")\n"
    "if(NOT PACKAGE_FIND_VERSION OR _major STREQUAL \"${version}\" OR PACKAGE_FIND_VERSION_MAJOR EQUAL ${version})\n"
    "  set(PACKAGE_VERSION_COMPATIBLE TRUE)\n"
    "endif()\n")
  set(${name}_DIR ${dir} CACHE PATH "Staged config of ${name} for the web build" FORCE)
endfunction()
hs_stage_package(nlohmann_json nlohmann_json::nlohmann_json 3)
hs_stage_package(CLI11 CLI11::CLI11 2)

# The store's recovery and the command-line parser need exceptions: the wasm ones are the smallest.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)
# clang 14 with libc++'s <experimental/coroutine> (see platform/Coroutine.h).
include(CheckCXXCompilerFlag)
check_cxx_compiler_flag(-Wno-deprecated-experimental-coroutine HS_HAVE_WNO_EXPERIMENTAL_COROUTINE)
if(HS_HAVE_WNO_EXPERIMENTAL_COROUTINE)
  add_compile_options(-Wno-deprecated-experimental-coroutine)
endif()
