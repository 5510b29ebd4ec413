# Controller-layout schemes, and the controller codes they share.
# Source order is registration order.
target_sources(nand_module PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ImxNfcRsEcc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BCH_ECC_IMX.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ImxBch8Parallel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NfcBbtPartitionModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_GMPF_NFC_IMX35_BBT.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_GMPF_NFC_IMX25_BBT.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_MPF_Uboot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_NFC_GMPF_LinBBT.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_GMPF_Xilinx_ECC_BBT.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_GMPF_MPC8313_ECC_BBT.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_GMPF_BCH24_45_ECC_BBT.cpp
)
