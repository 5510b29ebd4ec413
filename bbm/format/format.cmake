# On-flash formats the scheme families share: pure build and parse functions on byte buffers.
target_sources(nand_module PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/XsrPoolControlBlock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BlockMap2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BbtDescriptor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LinuxMtdBbt.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HeaderedBbt.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BlockRefConfigImage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StBbtInfoPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FlashFxBmpPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FlashFxBbmHeader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BcmSpareTag.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RbaTablePage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ModeBbtPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PxaRelocTable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ImxBootStructures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UbiEcHeader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UbiImagePartitionTable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BbmMapPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BremmickTables.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StrellanSystemBlock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IceraHeaderBlock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ManagementBlockPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PairTablePage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Fx41HeaderStamp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MtkFdmLayout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MtkImFile.cpp
)
