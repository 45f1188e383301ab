# cmake -D OBJDUMP=.. -D DIR=.. -D BITS=4|8 -P check_imports.cmake
# The programs must run on a bare Windows: statically linked, they import only from the
# system's own DLLs; and a 32-bit build is large-address-aware, so that it can have the
# largest Hash on a 64-bit Windows.
cmake_minimum_required(VERSION 3.20)
set(system_dlls kernel32.dll msvcrt.dll)
foreach(program morvane morvane-portable morvane-perft morvane-bench)
  if(program STREQUAL "morvane-portable" AND NOT EXISTS ${DIR}/${program}.exe)
    continue()  # a portable build has no second engine
  endif()
  execute_process(COMMAND ${OBJDUMP} -p ${DIR}/${program}.exe OUTPUT_VARIABLE headers RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${OBJDUMP} -p ${DIR}/${program}.exe failed")
  endif()
  string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${headers}")
  foreach(import ${imports})
    string(REPLACE "DLL Name: " "" dll "${import}")
    string(TOLOWER "${dll}" dll)
    if(NOT dll IN_LIST system_dlls)
      message(FATAL_ERROR "${program}.exe needs ${dll}, which Windows does not have")
    endif()
  endforeach()
  if(BITS EQUAL 4 AND NOT headers MATCHES "large address aware")
    message(FATAL_ERROR "${program}.exe is not large-address-aware")
  endif()
endforeach()
