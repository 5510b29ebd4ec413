# Streamed path and the one-time-programmable area.
target_sources(nand_module PRIVATE stdnand_rg.cpp stdnand_otp.cpp)
