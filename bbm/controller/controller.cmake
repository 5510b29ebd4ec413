# Controller-layout schemes, and the controller codes they share.
# Source order is registration order.
target_sources(nand_module PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ImxNfcRsEcc.cpp
)
