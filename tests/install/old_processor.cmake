# cmake -D QEMU=qemu-x86_64 -D ENGINE=.. -D PORTABLE=.. -D PERFT=.. -P old_processor.cmake
# A 2006 processor model: SSSE3 but no POPCNT and no SSE4.
cmake_minimum_required(VERSION 3.20)
set(cpu -cpu core2duo)

execute_process(COMMAND ${QEMU} ${cpu} ${ENGINE} INPUT_FILE /dev/null
  OUTPUT_VARIABLE output ERROR_VARIABLE error RESULT_VARIABLE status TIMEOUT 60)
set(expected "morvane: this processor lacks POPCNT, which this build needs; run morvane-portable instead\n")
if(NOT status EQUAL 1 OR NOT output STREQUAL "" OR NOT error STREQUAL expected)
  message(FATAL_ERROR "engine: exit status ${status}, output [${output}], error [${error}]; expected status 1 and [${expected}]")
endif()

execute_process(COMMAND ${QEMU} ${cpu} ${PERFT} 1 INPUT_FILE /dev/null
  OUTPUT_VARIABLE output ERROR_VARIABLE error RESULT_VARIABLE status TIMEOUT 60)
if(NOT status EQUAL 1 OR NOT output STREQUAL "" OR NOT error MATCHES "^morvane-perft: this processor lacks POPCNT, which this build needs; configure with -DMORVANE_ARCH=portable")
  message(FATAL_ERROR "perft: exit status ${status}, output [${output}], error [${error}]")
endif()

# The portable engine plays: a short search to a move, then the end of the input.
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/old_processor_session.txt "uci\nisready\nposition startpos moves e2e4\ngo depth 3\n")
execute_process(COMMAND ${QEMU} ${cpu} ${PORTABLE} INPUT_FILE ${CMAKE_CURRENT_BINARY_DIR}/old_processor_session.txt
  OUTPUT_VARIABLE output ERROR_VARIABLE error RESULT_VARIABLE status TIMEOUT 120)
if(NOT status EQUAL 0 OR NOT output MATCHES "uciok \nreadyok \n.*\nbestmove [a-h][1-8][a-h][1-8]\n$")
  message(FATAL_ERROR "portable engine: exit status ${status}, output [${output}], error [${error}]")
endif()
