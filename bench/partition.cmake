# The partition core's per-device-set map rebuild and its translation.
nandalg_add_bench(partition_bench SOURCES partition_bench.cpp LIBS nand_module)
