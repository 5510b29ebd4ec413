# Partition schemes with bad-block tables, and the codes they share.
# Source order is registration order.
target_sources(nand_module PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/BinaryGaloisField.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Rs10Ecc.cpp
)
