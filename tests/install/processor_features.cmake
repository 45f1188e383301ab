# cmake -D CXX=g++ -D SOURCE_DIR=.. -D WORK_DIR=.. [-D QEMU=qemu-x86_64] -P processor_features.cmake
# The processor check covers every instruction-set extension a build may use, however
# it is configured (-DMORVANE_ARCH=native included): no feature macro that any -march the
# compiler knows turns on is left out of protocol/processor.h; a program built for the
# build machine itself passes its own check; and one built for a wide instruction set names
# the one extension an emulated processor lacks.
cmake_minimum_required(VERSION 3.20)
file(MAKE_DIRECTORY ${WORK_DIR})

function(defined_macros flags result)
  execute_process(COMMAND ${CXX} ${flags} -dM -E -x c++ /dev/null
    OUTPUT_VARIABLE text RESULT_VARIABLE status ERROR_QUIET)
  set(names)
  if(status EQUAL 0)
    string(REGEX MATCHALL "#define [A-Za-z0-9_]+" lines "${text}")
    foreach(line IN LISTS lines)
      string(REPLACE "#define " "" name "${line}")
      list(APPEND names ${name})
    endforeach()
  endif()
  set(${result} "${names}" PARENT_SCOPE)
endfunction()

# Every -march value the compiler lists when given one it does not know, and native.
execute_process(COMMAND ${CXX} -march=none -E -x c++ /dev/null OUTPUT_QUIET ERROR_VARIABLE note)
string(REGEX MATCH "switch are: ([^;\n]*)" _ "${note}")
string(REPLACE " " ";" marches "${CMAKE_MATCH_1}")
list(APPEND marches native)
list(REMOVE_DUPLICATES marches)
list(LENGTH marches count)
if(count LESS 10)
  message(FATAL_ERROR "the compiler listed only [${marches}] as -march values: [${note}]")
endif()

# A feature macro is one of the usual form (__AVX512BW__) that the target's flags define and
# the compiler's default target does not; CMPXCHG16B has a name of its own.
file(READ ${SOURCE_DIR}/protocol/processor.h header)
defined_macros("" default_macros)
set(unchecked)
set(reported)
foreach(march IN LISTS marches)
  defined_macros("-march=${march}" macros)
  foreach(macro IN LISTS macros)
    if(macro IN_LIST default_macros OR macro IN_LIST reported)
      continue()
    endif()
    if(NOT macro MATCHES "^__[A-Z0-9_]+__$" AND NOT macro STREQUAL "__GCC_HAVE_SYNC_COMPARE_AND_SWAP_16")
      continue()
    endif()
    if(NOT header MATCHES "[^A-Za-z0-9_]${macro}[^A-Za-z0-9_]")
      list(APPEND reported ${macro})
      list(APPEND unchecked "${macro} (-march=${march} and maybe others)")
    endif()
  endforeach()
endforeach()
if(unchecked)
  list(JOIN unchecked "\n  " unchecked)
  message(FATAL_ERROR "feature macros protocol/processor.h does not name:\n  ${unchecked}")
endif()

# The probe: the check alone, compiled for a given instruction set.
execute_process(COMMAND ${CXX} -std=c++20 -I${SOURCE_DIR} -c ${SOURCE_DIR}/protocol/processor.cpp
  -o ${WORK_DIR}/processor.o RESULT_VARIABLE status ERROR_VARIABLE error)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "compiling processor.cpp: ${error}")
endif()
function(build_probe march program)
  execute_process(COMMAND ${CXX} -std=c++20 -march=${march} -I${SOURCE_DIR}
    ${CMAKE_CURRENT_LIST_DIR}/processor_probe.cpp ${WORK_DIR}/processor.o -o ${program}
    RESULT_VARIABLE status ERROR_VARIABLE error)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "compiling the probe for -march=${march}: ${error}")
  endif()
endfunction()

# The build machine has everything its own -march=native turns on, as the processor check
# sees it (the check must not refuse a native build on the machine that built it).
build_probe(native ${WORK_DIR}/probe_native)
execute_process(COMMAND ${WORK_DIR}/probe_native OUTPUT_VARIABLE output ERROR_VARIABLE error RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT error STREQUAL "")
  message(FATAL_ERROR "-march=native on the build machine: exit status ${status}, error [${error}]")
endif()

if(NOT QEMU)
  return()
endif()
# A Haswell build on the emulator's widest processor, less one extension at a time:
# qemu's feature name, then the name the check gives. The first ones are turned on by the
# default x86-64-v2 as well.
build_probe(haswell ${WORK_DIR}/probe_haswell)
set(cases
  "cx16" "CMPXCHG16B"
  "lahf-lm" "LAHF/SAHF"
  "movbe" "MOVBE"
  "f16c" "F16C"
  "abm" "LZCNT"
  "bmi2" "BMI2")
execute_process(COMMAND ${QEMU} -cpu max ${WORK_DIR}/probe_haswell
  ERROR_VARIABLE error RESULT_VARIABLE status TIMEOUT 60)
if(NOT status EQUAL 0 OR NOT error STREQUAL "")
  message(FATAL_ERROR "-march=haswell under qemu -cpu max: exit status ${status}, error [${error}]")
endif()
set(wrong)
while(cases)
  list(POP_FRONT cases feature name)
  execute_process(COMMAND ${QEMU} -cpu max,-${feature} ${WORK_DIR}/probe_haswell
    ERROR_VARIABLE error RESULT_VARIABLE status TIMEOUT 60)
  set(expected "probe: this processor lacks ${name}, which this build needs; run morvane-portable instead")
  if(NOT status EQUAL 1 OR NOT error STREQUAL "${expected}\n")
    string(APPEND wrong "\n  without ${feature}: exit status ${status}, error [${error}]; expected status 1 and [${expected}]")
  endif()
endwhile()
if(wrong)
  message(FATAL_ERROR "-march=haswell under qemu:${wrong}")
endif()
