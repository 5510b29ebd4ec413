# On-flash formats the scheme families share.
target_sources(nand_module PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/XsrPoolControlBlock.cpp
)
