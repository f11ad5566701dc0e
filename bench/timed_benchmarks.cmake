# Speed of the signal chain, measured with Google Benchmark (Debian's libbenchmark-dev).
find_package(benchmark QUIET)
if(NOT benchmark_FOUND)
  message(FATAL_ERROR "Google Benchmark not found (apt-get install libbenchmark-dev), "
                      "or configure with -DVELVETRON_BENCH=OFF")
endif()
add_executable(velvetron_bench velvetron_bench.cpp)
target_link_libraries(velvetron_bench PRIVATE velvetron_core benchmark::benchmark)

# Cost per call of the portable math functions.
add_executable(portable_math_bench portable_math_bench.cpp)
target_link_libraries(portable_math_bench PRIVATE velvetron_core benchmark::benchmark)

# The editor's drawing: a full redraw and a frame of moving meters, at each scale.
add_executable(editor_bench editor_bench.cpp)
target_link_libraries(editor_bench PRIVATE velvetron_editor_face benchmark::benchmark)
target_include_directories(editor_bench PRIVATE ${CMAKE_SOURCE_DIR})
