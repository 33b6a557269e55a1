# Tests of the browser build, label `web` (`ctest --preset web`):
#  - web.native-parity: the engine's and the simulation's tests that must give what the desktop
#    build gives (the golden determinism hash, the text formats), compiled to WebAssembly and run
#    under Node on the real file system;
#  - web.browser: the page in Debian's headless chromium, driven through the DevTools protocol
#    (tests/web, puppeteer-core from npm, pointed at /usr/bin/chromium).

set(gtest_source /usr/src/googletest)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(${gtest_source} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
set_target_properties(gtest gtest_main PROPERTIES COMPILE_WARNING_AS_ERROR OFF)

set(web_test_sources
  tests/simulation/AIBattleTest.cpp
  tests/platform/FloatTextTest.cpp
  tests/maps/MapDataTest.cpp
  tests/support/GamePlatformEnvironment.cpp
  tests/web/ReplayAcrossBuildsTest.cpp
  tools/bot/PlayerBot.cpp)
list(TRANSFORM web_test_sources PREPEND "${CMAKE_SOURCE_DIR}/")
add_executable(marchlands_web_tests ${web_test_sources})
set_target_properties(marchlands_web_tests PROPERTIES SUFFIX ".js")
target_include_directories(marchlands_web_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/tools)
target_link_libraries(marchlands_web_tests PRIVATE marchlands_game PkgConfig::SDL2_MIXER PkgConfig::SDL2
  gtest gtest_main)
target_compile_definitions(marchlands_web_tests PRIVATE
  MARCHLANDS_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data"
  MARCHLANDS_BINARY_DIR="${CMAKE_BINARY_DIR}")
target_link_options(marchlands_web_tests PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1
  -sTOTAL_STACK=8388608 -sEXIT_RUNTIME=1 -sFETCH=1 -lidbfs.js
  --js-library=${CMAKE_CURRENT_LIST_DIR}/library_marchlands.js
  --pre-js=${CMAKE_CURRENT_LIST_DIR}/node-env.js)
set_target_properties(marchlands_web_tests PROPERTIES LINK_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/node-env.js")

add_test(NAME web.native-parity
  COMMAND ${NODE_EXECUTABLE} $<TARGET_FILE:marchlands_web_tests>
    --gtest_filter=AIBattleTest.SeededBattleMatchesTheGoldenHash:AIBattleTest.SameSeedSameBattle:FloatText*:MapData*)
set_tests_properties(web.native-parity PROPERTIES LABELS web TIMEOUT 900
  ENVIRONMENT "MARCHLANDS_RESOURCES=${CMAKE_SOURCE_DIR}/Resources;SDL_AUDIODRIVER=dummy")

# A replay recorded by the desktop build plays back the same here, and the reverse (the desktop
# build's test binary, build/default, takes part; without it the test is skipped).
add_test(NAME web.replay-parity
  COMMAND ${NODE_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/web/replay-parity.js
    ${CMAKE_SOURCE_DIR}/build/default/tests/marchlands_tests $<TARGET_FILE:marchlands_web_tests>)
set_tests_properties(web.replay-parity PROPERTIES LABELS web TIMEOUT 900 SKIP_RETURN_CODE 77
  ENVIRONMENT "MARCHLANDS_RESOURCES=${CMAKE_SOURCE_DIR}/Resources;SDL_AUDIODRIVER=dummy")

# The page in headless chromium (the npm packages come with `scripts/setup web`); the menu is
# compared with the desktop build's screenshot when that build is there (build/default).
add_test(NAME web.browser COMMAND ${NODE_EXECUTABLE} --test ${CMAKE_SOURCE_DIR}/tests/web/)
set_tests_properties(web.browser PROPERTIES LABELS web TIMEOUT 1200
  ENVIRONMENT "MARCHLANDS_WEB_BUILD=${CMAKE_BINARY_DIR};MARCHLANDS_NATIVE_BUILD=${CMAKE_SOURCE_DIR}/build/default")
