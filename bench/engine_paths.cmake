# Program and verify of 64 blocks on four sockets, on each data path.
if(TARGET nanddriver)
  nandalg_add_bench(engine_paths_bench SOURCES engine_paths_bench.cpp LIBS nanddriver)
endif()
