# cmake -D CXX=g++ [-D "OTHER_CXX=clang++-19;..."] -D SOURCE_DIR=.. -D WORK_DIR=.. [-D QEMU=qemu-x86_64]
#       -P processor_features.cmake
# The processor check covers every instruction-set extension a build may use, however
# it is configured (-DMORVANE_ARCH=native included) and whichever compiler builds it: no
# feature macro that the build's compiler or any other one given can define is left out of
# protocol/processor.h; a program built for the build machine itself passes its own check;
# and one built for a wide instruction set names the one extension an emulated processor
# lacks.
cmake_minimum_required(VERSION 3.20)
file(MAKE_DIRECTORY ${WORK_DIR})

# The macros a compiler defines with the given flags, by name.
function(defined_macros compiler flags result)
  execute_process(COMMAND ${compiler} ${flags} -dM -E -x c++ /dev/null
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

# Every way a compiler turns instruction-set extensions on: each -march it lists when given
# one it does not know, native, and each extension it can turn on alone. A processor's own
# -march=native may turn on an extension that no named -march does (TSX's RTM with g++), so
# the named ones are not enough: the extensions alone come from the compiler's own lists,
# g++'s target options (those its target attribute accepts, which leaves out ABI options
# such as -mandroid) and clang's target features.
function(extension_flag_sets compiler result)
  execute_process(COMMAND ${compiler} -march=none -E -x c++ /dev/null OUTPUT_QUIET ERROR_VARIABLE note)
  string(REGEX MATCH "(switch are|values are): ([^;\n]*)" _ "${note}")
  string(REGEX REPLACE "[ ,]+" ";" marches "${CMAKE_MATCH_2}")
  list(FILTER marches EXCLUDE REGEX "^$")
  list(APPEND marches native)
  list(REMOVE_DUPLICATES marches)
  list(LENGTH marches count)
  if(count LESS 10)
    message(FATAL_ERROR "${compiler} listed only [${marches}] as -march values: [${note}]")
  endif()
  set(sets)
  foreach(march IN LISTS marches)
    list(APPEND sets "-march=${march}")
  endforeach()

  execute_process(COMMAND ${compiler} -dM -E -x c++ /dev/null OUTPUT_VARIABLE predefined)
  if(predefined MATCHES "__clang__")
    execute_process(COMMAND ${compiler} -x c++ /dev/null -c -o /dev/null -Xclang -target-feature -Xclang +help
      OUTPUT_VARIABLE listing ERROR_VARIABLE listing)
    string(REGEX REPLACE ".*Available features for this target:" "" listing "${listing}")
    string(REGEX MATCHALL "\n  [a-z0-9._-]+ " features "${listing}")
    foreach(feature IN LISTS features)
      string(STRIP "${feature}" feature)
      list(APPEND sets "-Xclang|-target-feature|-Xclang|+${feature}")
    endforeach()
  else()
    execute_process(COMMAND ${compiler} -Q --help=target OUTPUT_VARIABLE listing)
    string(REGEX MATCHALL "\n  -m[a-z0-9._-]+[ \t]+\\[(enabled|disabled)\\]" options "${listing}")
    set(attribute_test ${WORK_DIR}/target_attribute.cpp)
    foreach(option IN LISTS options)
      string(REGEX REPLACE "^\n  -m([a-z0-9._-]+).*" "\\1" feature "${option}")
      file(WRITE ${attribute_test} "__attribute__((target(\"${feature}\"))) int f() { return 0; }\n")
      execute_process(COMMAND ${compiler} -Werror -c ${attribute_test} -o /dev/null
        RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
      if(status EQUAL 0)
        list(APPEND sets "-m${feature}")
      endif()
    endforeach()
  endif()
  list(LENGTH sets count)
  if(count LESS 60)
    message(FATAL_ERROR "${compiler}: only [${sets}] found as ways to turn extensions on")
  endif()
  set(${result} "${sets}" PARENT_SCOPE)
endfunction()

# A feature macro is one of the usual form (__AVX512BW__) that the flags define and the
# compiler's default target does not; CMPXCHG16B has a name of its own. The _Float16
# type's limits (__FLT16_MAX__), which clang defines with AVX512-FP16, describe a type.
file(READ ${SOURCE_DIR}/protocol/processor.h header)
set(unchecked)
set(reported)
foreach(compiler IN LISTS CXX OTHER_CXX)
  defined_macros(${compiler} "" default_macros)
  extension_flag_sets(${compiler} flag_sets)
  foreach(flag_set IN LISTS flag_sets)
    string(REPLACE "|" ";" flags "${flag_set}")
    defined_macros(${compiler} "${flags}" macros)
    foreach(macro IN LISTS macros)
      if(macro IN_LIST default_macros OR macro IN_LIST reported OR macro MATCHES "^__FLT16_")
        continue()
      endif()
      if(NOT macro MATCHES "^__[A-Z0-9_]+__$" AND NOT macro STREQUAL "__GCC_HAVE_SYNC_COMPARE_AND_SWAP_16")
        continue()
      endif()
      if(NOT header MATCHES "[^A-Za-z0-9_]${macro}[^A-Za-z0-9_]")
        list(APPEND reported ${macro})
        string(REPLACE "|" " " shown "${flag_set}")
        list(APPEND unchecked "${macro} (${compiler} ${shown} and maybe others)")
      endif()
    endforeach()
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
