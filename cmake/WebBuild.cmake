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
# Bulk memory: copies of draw items and texts become one instruction instead of a call into the
# C library's byte loop. Every browser with wasm exceptions has it.
add_compile_options(-mbulk-memory)
add_link_options(-mbulk-memory)
# clang 14 with libc++'s <experimental/coroutine> (see engine/scene/Coroutine.h).
include(CheckCXXCompilerFlag)
check_cxx_compiler_flag(-Wno-deprecated-experimental-coroutine HS_HAVE_WNO_EXPERIMENTAL_COROUTINE)
if(HS_HAVE_WNO_EXPERIMENTAL_COROUTINE)
  add_compile_options(-Wno-deprecated-experimental-coroutine)
endif()

# Three levels. The preset builds at -Os (with inlining: any -Os/-Oz on an emcc command line
# otherwise turns off inlining of functions not marked inline, whatever -O follows it, which
# costs both speed and size). The engine files that do most of a frame's work (the draw list,
# transforms and their maths, the scene's passes, the UI walk) are built at -O2: most are no
# larger for it. The code that runs a few times per run (building the scene, painting pictures,
# the store's documents, the services, the game's components, the page's own glue) is built at
# -Oz with link-time optimisation (the JSON reader and writer and the number texts too); the rest
# of the engine stays out of that, since at the link
# one level applies to all of it.
#
# Exceptions are thrown and caught only inside the store's files (its documents, the file store
# and its writer) and the command line: the rest of the page is built without exception tables,
# which the store's errors never pass through. The documents are read by the engine's own JSON
# reader, which gives a damaged document's problem as a value and throws nothing.
set(HS_WEB_SPEED_ENGINE_FILES
  AudioMixer BoxCollider2D Canvas Component DrawList GameLoop GameObject Input Math RectTransform
  Renderers Routine Scene Transform TweenShortcuts)
set(HS_WEB_SIZE_TARGETS hs_game hs_session hs_tools hs_sim hs_web hopscale-web hopscale-sim transform-hash)
set(HS_WEB_SIZE_ENGINE_FILES
  Application AudioClip AudioSource AudioSourceComponent Button EngineState FileCalls FileStorePersistence
  KeyValueStore LocalAdService LocalGamesService Log NumberText ServiceScreens StoreWriter
  Backdrop NineSlice TextLayout OnlineAccount OnlineGamesService RunOutbox Json NumberFormat Utf8 DecimalValue)
set(HS_WEB_NO_EXCEPTION_TARGETS hs_engine hs_game hs_session hs_tools hs_web hopscale-web)
set(HS_WEB_EXCEPTION_ENGINE_FILES FileStorePersistence KeyValueStore StoreWriter)
set(HS_WEB_SIZE_FLAGS -Oz -finline-functions -flto CACHE STRING "Compile options of the code built for size")
set(HS_WEB_SPEED_FLAGS -O2 CACHE STRING "Compile options of the engine's frame code")
# The path of the engine's source file NAME.cpp, whichever of its folders holds it.
function(hs_engine_source name out)
  file(GLOB found ${CMAKE_SOURCE_DIR}/engine/*/${name}.cpp)
  list(LENGTH found n)
  if(NOT n EQUAL 1)
    message(FATAL_ERROR "engine source ${name}.cpp: ${n} files found")
  endif()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(hs_web_optimise_for_size)
  foreach(t ${HS_WEB_NO_EXCEPTION_TARGETS})
    target_compile_options(${t} PRIVATE -fno-exceptions)
  endforeach()
  foreach(t ${HS_WEB_SIZE_TARGETS})
    if(TARGET ${t})
      target_compile_options(${t} PRIVATE ${HS_WEB_SIZE_FLAGS})
    endif()
  endforeach()
  foreach(f ${HS_WEB_SPEED_ENGINE_FILES})
    hs_engine_source(${f} path)
    set_source_files_properties(${path} DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTIES COMPILE_OPTIONS "${HS_WEB_SPEED_FLAGS}")
  endforeach()
  foreach(f ${HS_WEB_SIZE_ENGINE_FILES})
    set(options ${HS_WEB_SIZE_FLAGS})
    if(f IN_LIST HS_WEB_EXCEPTION_ENGINE_FILES)
      list(APPEND options -fexceptions)
    endif()
    hs_engine_source(${f} path)
    set_source_files_properties(${path} DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTIES COMPILE_OPTIONS "${options}")
  endforeach()
  foreach(f CommandLine)
    set_source_files_properties(${CMAKE_SOURCE_DIR}/app/tools/${f}.cpp TARGET_DIRECTORY hs_tools PROPERTIES COMPILE_OPTIONS -fexceptions)
  endforeach()
endfunction()
