# The browser build of the game: marchlands.js + marchlands.wasm with the resources and the
# bundled fonts preloaded (marchlands.data), the page (web/index.html), and the served folder
# with content-hashed names and precompressed siblings (the `web-root` target). The tests of this
# build run under Node and in headless Chromium (tests/web, label `web`).

target_compile_definitions(marchlands PRIVATE MARCHLANDS_VERSION="${PROJECT_VERSION}")
find_program(NODE_EXECUTABLE node REQUIRED)
# What the page's tests ask of the running game.
target_sources(marchlands PRIVATE ${CMAKE_SOURCE_DIR}/src/app/WebProbe.cpp)

# The fonts the game finds without fontconfig. The Latin ones are preloaded; the Arabic,
# Devanagari and CJK ones are fetched when the language or a text on screen first needs them.
set(MARCHLANDS_WEB_FONT_DIR /usr/share/fonts/truetype/noto)
set(web_fonts NotoSans-Regular NotoSans-Bold)
set(web_late_fonts NotoSansArabic-Regular NotoSansArabic-Bold NotoSansDevanagari-Regular
  NotoSansDevanagari-Bold)
set(web_late_files "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc=/fonts/NotoSansCJK-Regular.ttc")
foreach(font ${web_late_fonts})
  list(APPEND web_late_files "${MARCHLANDS_WEB_FONT_DIR}/${font}.ttf=/fonts/${font}.ttf")
endforeach()

# The resources the page preloads (build/web/stage): the big layouts the first menu does not
# draw keep only their openings there, and are fetched whole when first read (lazy.json).
file(GLOB_RECURSE web_resources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Resources/*)
set(web_stage "${CMAKE_BINARY_DIR}/stage")
add_custom_command(OUTPUT "${web_stage}/lazy.json"
  COMMAND ${NODE_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/stage.js ${CMAKE_SOURCE_DIR}/Resources ${web_stage}
    Templates/ 65536 Templates/MenuDemo.json
  DEPENDS ${web_resources} ${CMAKE_CURRENT_LIST_DIR}/stage.js
  COMMENT "Staging the preloaded resources")
add_custom_target(web-stage DEPENDS "${web_stage}/lazy.json")
add_dependencies(marchlands web-stage)
set(web_preload "SHELL:--preload-file ${web_stage}/Resources@/Resources")
foreach(font ${web_fonts})
  list(APPEND web_preload "SHELL:--preload-file ${MARCHLANDS_WEB_FONT_DIR}/${font}.ttf@/fonts/${font}.ttf")
endforeach()

set(web_link_options
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=134217728 -sTOTAL_STACK=8388608
  -sFORCE_FILESYSTEM=1 -sFETCH=1 -lidbfs.js
  -sEXPORTED_RUNTIME_METHODS=['FS','ENV','IDBFS','addRunDependency','removeRunDependency','ccall','UTF8ToString']
  -sEXPORTED_FUNCTIONS=['_main','_malloc','_free','_marchlands_late_file_arrived','_marchlands_probe']
  --js-library=${CMAKE_CURRENT_LIST_DIR}/library_marchlands.js)
# The desktop opens SDL_mixer at the first sound; the page has it linked in.
target_link_libraries(marchlands PRIVATE PkgConfig::SDL2_MIXER PkgConfig::SDL2)
target_link_options(marchlands PRIVATE ${web_link_options} ${web_preload})
set_target_properties(marchlands PROPERTIES SUFFIX ".js"
  LINK_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/library_marchlands.js;${web_stage}/lazy.json")

# The served folder: build/web/root (`marchlands-server --web-root build/web/root`).
set(MARCHLANDS_WEB_ROOT "${CMAKE_BINARY_DIR}/root")
add_custom_command(OUTPUT "${MARCHLANDS_WEB_ROOT}/index.html"
  COMMAND ${NODE_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/pack.js ${CMAKE_BINARY_DIR}
    ${CMAKE_SOURCE_DIR}/web/index.html ${MARCHLANDS_WEB_ROOT} ${web_stage}/lazy.json ${web_late_files}
  DEPENDS marchlands ${CMAKE_CURRENT_LIST_DIR}/pack.js ${CMAKE_SOURCE_DIR}/web/index.html ${web_stage}/lazy.json
  COMMENT "Packing the web root")
add_custom_target(web-root ALL DEPENDS "${MARCHLANDS_WEB_ROOT}/index.html")

enable_testing()
include(${CMAKE_CURRENT_LIST_DIR}/WebTests.cmake)
