# Benchmark tools: the corpus generator (built on request, it needs only the
# standard library) and the Google Benchmark micro-benchmarks of the hot
# loops, built whenever Google Benchmark is found.
option(QUORLE_CUT_BENCH "Build the micro-benchmarks when Google Benchmark is found" ON)

add_library(quorle_cut_corpus STATIC EXCLUDE_FROM_ALL bench/corpus.cc)

add_executable(make_corpus EXCLUDE_FROM_ALL bench/make_corpus.cc)
target_link_libraries(make_corpus PRIVATE quorle_cut_corpus)

if(QUORLE_CUT_BENCH AND NOT CMAKE_CROSSCOMPILING)
  find_package(benchmark QUIET)
  if(benchmark_FOUND)
    add_executable(micro_bench bench/micro_bench.cc)
    target_link_libraries(micro_bench PRIVATE quorle_cut_lib quorle_cut_corpus
      benchmark::benchmark)
  endif()
endif()
