# Partition schemes and their bases, on one partition core.
# Source order is registration order.
target_sources(nand_module PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/MpfCore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_Qualcomm.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_QualcommMPF.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_VarnelMPF_V21.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_VarnelMPF_V3.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_VarnelMPF_V4.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_VarnelMPF_V41.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_MP_with_MX6BCH_ECC.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_MP_AM3554_BCH8_UBI.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_Qualcomm_IPQ40XX_BCH4.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_BBM_MP_KD_BCH4_32B_Spare.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_GenericMPF.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_X-Loader_Skip.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_NFC_ECC_Multiple_Partition.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_QualcommMPF_21.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_QualcommMPF_21_Enhance.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_QMP_with_Partial_OOB_Region.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_QX710_Broadcom.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_Marvell.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_InfinionMPF.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_SkipMPF_MLC.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_VarnelMPF.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_Skip_MPF_OMAP.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_QMPwithSpecialBBM.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_VarnelMPF_V2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_QMPBRCMECC.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_Skip_Partition.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_Skip_Partition_NO_OMAP_boot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_Skip_Partition_V21.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_VT_R470_04.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_MorwentSkipType.cpp
)
