# Benchmark tools: the corpus generator and the probe of the pass over the
# bytes (built on request, they need only the standard library and the
# library), and the Google Benchmark micro-benchmarks of the hot loops, built
# whenever Google Benchmark is found.
option(QUORLE_CUT_BENCH "Build the micro-benchmarks when Google Benchmark is found" ON)

add_library(quorle_cut_corpus STATIC EXCLUDE_FROM_ALL bench/corpus.cc)

add_executable(make_corpus EXCLUDE_FROM_ALL bench/make_corpus.cc)
target_link_libraries(make_corpus PRIVATE quorle_cut_corpus)

# The copy with each stage of a cut's pass over the bytes, beside the tool.
add_executable(pass_probe EXCLUDE_FROM_ALL bench/pass_probe.cc)
target_link_libraries(pass_probe PRIVATE quorle_cut_lib)

if(QUORLE_CUT_BENCH AND NOT CMAKE_CROSSCOMPILING)
  find_package(benchmark QUIET)
  if(benchmark_FOUND)
    add_executable(micro_bench bench/micro_bench.cc)
    target_link_libraries(micro_bench PRIVATE quorle_cut_lib quorle_cut_corpus
      benchmark::benchmark)
  endif()
endif()
