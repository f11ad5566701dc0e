# Sanitizer and fuzzer builds, with clang. VELVETRON_SANITIZE picks one:
#   address  AddressSanitizer and UndefinedBehaviorSanitizer, array bounds checked, first report
#            fatal
#   thread   ThreadSanitizer
#   fuzzer   the checks of address plus libFuzzer's coverage, and the fuzz targets in tests/fuzz
# Every object is instrumented, the plug-in's included. The runtimes live in the programs that load
# the plug-in, so the library is linked with the sanitizers' symbols left for its loader to supply.
set(VELVETRON_SANITIZE "" CACHE STRING "Sanitizer build: address, thread, fuzzer; empty: none")
set_property(CACHE VELVETRON_SANITIZE PROPERTY STRINGS "" address thread fuzzer)

if(VELVETRON_SANITIZE STREQUAL "")
  return()
endif()
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "VELVETRON_SANITIZE needs clang (-DCMAKE_CXX_COMPILER=clang++-19)")
endif()

# A trailing array is only as long as it is declared, so the bounds check sees an index past it.
# The dynamic-type check needs run-time type information, which the plug-in's code and the unit
# tests do without; mixed with GoogleTest's it only reports false mismatches.
set(checks_undefined
    "-fsanitize=undefined,bounds -fno-sanitize=vptr -fstrict-flex-arrays=3 -fno-sanitize-recover=all")
if(VELVETRON_SANITIZE STREQUAL "address")
  set(sanitize_compile "-fsanitize=address ${checks_undefined}")
  set(sanitize_link "-fsanitize=address,undefined")
elseif(VELVETRON_SANITIZE STREQUAL "thread")
  set(sanitize_compile "-fsanitize=thread")
  set(sanitize_link "-fsanitize=thread")
elseif(VELVETRON_SANITIZE STREQUAL "fuzzer")
  set(sanitize_compile "-fsanitize=fuzzer-no-link,address ${checks_undefined}")
  set(sanitize_link "-fsanitize=address,undefined")
else()
  message(FATAL_ERROR "VELVETRON_SANITIZE: unknown value '${VELVETRON_SANITIZE}'")
endif()

string(APPEND CMAKE_C_FLAGS " ${sanitize_compile} -fno-omit-frame-pointer -g")
string(APPEND CMAKE_CXX_FLAGS " ${sanitize_compile} -fno-omit-frame-pointer -g")
string(APPEND CMAKE_EXE_LINKER_FLAGS " ${sanitize_link}")
string(APPEND CMAKE_MODULE_LINKER_FLAGS " ${sanitize_link}")
# Undoes the plug-in libraries' --no-undefined: the sanitizer runtimes come with the loading
# program. Deferred to the end of the configuration, when every plug-in library exists.
function(velvetron_leave_sanitizer_symbols_to_the_loader)
  foreach(library Velvetron VelvetronLv2 VelvetronVst3 VelvetronClap VelvetronEditor)
    if(TARGET ${library})
      target_link_options(${library} PRIVATE -Wl,-z,undefs)
    endif()
  endforeach()
endfunction()
cmake_language(DEFER CALL velvetron_leave_sanitizer_symbols_to_the_loader)
