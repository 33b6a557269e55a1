# The libraries of the browser build, under the same target names as the desktop build's, so the
# source folders link them alike. The C libraries are built from Debian's sources by
# cmake/web/build-libs.sh into a cache outside the build folder (found or made here); the
# header-only ones (JSON, Boost) come from the machine's own headers, through a folder that holds
# only them, so no desktop system header can reach the emscripten compile.

# Asked at every configure (it does nothing once the cache is there), so a new version of the
# libraries' recipe reaches existing build folders; -DMARCHLANDS_WEB_LIBS=DIR names a folder.
if(NOT MARCHLANDS_WEB_LIBS)
  execute_process(
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/build-libs.sh
    OUTPUT_VARIABLE web_libs_out
    RESULT_VARIABLE web_libs_result)
  if(NOT web_libs_result EQUAL 0)
    message(FATAL_ERROR "the web libraries could not be built (cmake/web/build-libs.sh)")
  endif()
  string(STRIP "${web_libs_out}" web_libs_out)
  string(REGEX REPLACE ".*\n" "" web_prefix "${web_libs_out}")
else()
  set(web_prefix "${MARCHLANDS_WEB_LIBS}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/build-libs.sh)
message(STATUS "web libraries: ${web_prefix}")

set(web_headers "${CMAKE_BINARY_DIR}/header-only")
file(MAKE_DIRECTORY "${web_headers}")
foreach(dir nlohmann boost)
  if(NOT EXISTS "${web_headers}/${dir}")
    file(CREATE_LINK "/usr/include/${dir}" "${web_headers}/${dir}" SYMBOLIC)
  endif()
endforeach()

# Exceptions are on in every piece: the JSON reader reports bad documents by throwing. They are
# WebAssembly's own (a current browser has them): the emulated ones route every call that may
# throw through JavaScript, which costs a sixth of a busy frame.
add_compile_options(-fwasm-exceptions)
# The library's coroutines are the experimental ones (platform/Coroutine.h), which clang 14
# accepts in C++20 mode with a note that they will go.
add_compile_options(-Wno-deprecated-experimental-coroutine)
add_link_options(-fwasm-exceptions)

function(web_library name)
  cmake_parse_arguments(W "" "" "LIBS;INCLUDES;LINK" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set(libs)
  foreach(l ${W_LIBS})
    list(APPEND libs "${web_prefix}/lib/lib${l}.a")
  endforeach()
  target_link_libraries(${name} INTERFACE ${libs} ${W_LINK})
  target_include_directories(${name} SYSTEM INTERFACE ${W_INCLUDES})
endfunction()

# SDL's own include folder comes before the compiler's old SDL headers, which it adds as system
# headers ahead of every -isystem folder: a plain -I for every source.
include_directories(BEFORE "${web_prefix}/include/SDL2")
web_library(PkgConfig::SDL2 LIBS SDL2_ttf harfbuzz freetype SDL2 z INCLUDES "${web_prefix}/include")
web_library(PkgConfig::SDL2_MIXER LIBS SDL2_mixer)
web_library(PkgConfig::FONTCONFIG)
web_library(PkgConfig::TEXTLIBS LIBS fribidi unibreak INCLUDES "${web_prefix}/include/fribidi" "${web_prefix}/include")
web_library(PkgConfig::UTF8PROC LIBS utf8proc INCLUDES "${web_prefix}/include")
web_library(nlohmann_json::nlohmann_json INCLUDES "${web_headers}")
web_library(Boost::headers INCLUDES "${web_headers}")
web_library(ZLIB::ZLIB LIBS z INCLUDES "${web_prefix}/include")
web_library(PNG::PNG LIBS png16 z INCLUDES "${web_prefix}/include")
web_library(Threads::Threads)
set(CURL_INCLUDE_DIRS "")
set(SDL2_MIXER_INCLUDE_DIRS "${web_prefix}/include/SDL2")
