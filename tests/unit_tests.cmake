# The unit-test program, for the native build and for a cross build alike: every module's
# tests, each folder mirroring the engine's layout, told where the programs it starts are
# (a cross build hands in the scripts that run them under its emulator).
function(morvane_unit_tests engine bench perft)
  set(dir ${PROJECT_SOURCE_DIR}/tests)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${dir}/board/*.cpp
    ${dir}/movegen/*.cpp
    ${dir}/eval/*.cpp
    ${dir}/search/*.cpp
    ${dir}/protocol/*.cpp
    ${dir}/support/*.cpp)
  add_executable(morvane_tests ${sources})
  target_include_directories(morvane_tests PRIVATE ${dir})
  target_link_libraries(morvane_tests PRIVATE morvane_core GTest::gtest_main)
  target_compile_definitions(morvane_tests PRIVATE
    MORVANE_BINARY="${engine}"
    MORVANE_BENCH="${bench}"
    MORVANE_PERFT="${perft}"
    MORVANE_TEST_DATA="${dir}/data")
  add_dependencies(morvane_tests morvane morvane-bench morvane-perft)
endfunction()
