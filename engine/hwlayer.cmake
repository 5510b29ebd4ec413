# NANDHardwareAPI: registers, pins, bus cycles, state machine, stream, self tests
target_sources(nand_module PRIVATE NANDAPI.cpp)
