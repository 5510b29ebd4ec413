nandalg_add_bench(gang_port_bench SOURCES gang_port.cpp)
