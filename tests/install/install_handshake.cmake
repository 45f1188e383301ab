# cmake -D BUILD_DIR=.. -D PREFIX=.. -D SUFFIX=.exe|"" [-D EMULATOR=..] -P install_handshake.cmake
cmake_minimum_required(VERSION 3.20)
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX} OUTPUT_QUIET RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cmake --install failed: ${failed}")
endif()
foreach(program morvane morvane-perft morvane-bench)
  if(NOT EXISTS ${PREFIX}/bin/${program}${SUFFIX})
    message(FATAL_ERROR "not installed: bin/${program}${SUFFIX}")
  endif()
endforeach()

file(WRITE ${PREFIX}/session.txt "uci\nisready\n")
execute_process(COMMAND ${EMULATOR} ${PREFIX}/bin/morvane${SUFFIX}
  INPUT_FILE ${PREFIX}/session.txt OUTPUT_VARIABLE output RESULT_VARIABLE status TIMEOUT 60)
# Windows ends its lines with a carriage return as well.
string(REPLACE "\r\n" "\n" output "${output}")
set(expected "id name Morvane\nid author Plenoxa\noption name Hash type spin default 1 min 1 max 1024\noption name MultiPV type spin default 1 min 1 max 32\noption name Clear Hash type button\nuciok \nreadyok \n")
if(NOT status EQUAL 0 OR NOT output STREQUAL expected)
  message(FATAL_ERROR "installed engine: exit status ${status}, output:\n[${output}]\nexpected:\n[${expected}]")
endif()
