# Included from bench/CMakeLists.txt: the save benchmark, which also needs SQLite.
find_package(SQLite3)
if(SQLite3_FOUND)
  add_executable(SaveDataBench ${CMAKE_CURRENT_LIST_DIR}/playerdata/SaveDataBench.cpp)
  target_link_libraries(SaveDataBench PRIVATE marchlands_game SQLite::SQLite3)
else()
  message(STATUS "SQLite3 not found: SaveDataBench is not built")
endif()
