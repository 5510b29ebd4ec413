# Program, verify, read, blank check, marking and pre-programming.
target_sources(nand_module PRIVATE stdnand_program.cpp stdnand_verify.cpp stdnand_mark.cpp stdnand_blank.cpp)
