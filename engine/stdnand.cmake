# StdNand object, settings, helpers, power-up, identification, scan, erase.
target_sources(nand_module PRIVATE stdnand.cpp stdnand_helpers.cpp stdnand_power.cpp stdnand_scan.cpp
                                   stdnand_erase.cpp)
