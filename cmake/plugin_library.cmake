# How every plug-in binary is built and linked, whatever its format: the plug-in code options, the
# library's own small C++ runtime, and the C compiler driver for the link, so no C++ library comes
# in; --no-undefined makes any stray use of it fail the link. libgcc is linked statically for the
# few helpers the compiler calls. Only the symbols in `exports` leave the library.
#   velvetron_plugin_library(TARGET OUTPUT_NAME DIRECTORY EXPORTS SOURCES...)
function(velvetron_plugin_library target output_name directory exports)
  add_library(${target} MODULE ${ARGN} ${VELVETRON_RUNTIME_SOURCE})
  target_compile_options(${target} PRIVATE ${VELVETRON_PLUGIN_CODE_OPTIONS})
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    OUTPUT_NAME ${output_name}
    LINKER_LANGUAGE C
    CXX_VISIBILITY_PRESET hidden
    LIBRARY_OUTPUT_DIRECTORY ${directory}
    LINK_DEPENDS ${exports})
  target_link_options(${target} PRIVATE
    -static-libgcc
    -Wl,--version-script=${exports}
    -Wl,--no-undefined -Wl,--as-needed -Wl,-z,relro -Wl,-z,now)
  target_link_libraries(${target} PRIVATE m)
endfunction()
