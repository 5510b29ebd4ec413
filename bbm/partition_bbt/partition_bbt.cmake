# Partition schemes with bad-block tables, and the codes they share.
# Source order is registration order.
target_sources(nand_module PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/BinaryGaloisField.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Rs10Ecc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KdTableBbt.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_Skip_KD_BBT_MPF.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_Skip_KD_BBT_MPF_V2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_Skip_KD_BBT_MPF_V2_2PBBT.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_WELKAN_MPF_BBT2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_NewQLX.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_Skip_MPF_GRVM.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_M8200_MPF_BBT.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_MBBS_MPF_BCH4.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_MixedStyleMPF.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CordawindLayout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_Cordawind2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_Cordawind2_1.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_StrellanK4_Skip.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IceraLayout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_ICERA.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_Skip_Partition_Table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_ICERA_4bitECC.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_Skip_BBT_MPF_BCH18_STM.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_Skip_KD_BBT_MPF_V3.cpp
)
