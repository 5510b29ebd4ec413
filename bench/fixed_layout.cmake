# A fixed-layout scheme's ready job with one socket it cannot serve.
if(TARGET nandjoblib)
  nandalg_add_bench(fixed_layout_bench SOURCES fixed_layout_bench.cpp LIBS nandjoblib)
  target_compile_definitions(fixed_layout_bench PRIVATE NANDJOB_EXAMPLES="${CMAKE_SOURCE_DIR}/examples")
endif()
