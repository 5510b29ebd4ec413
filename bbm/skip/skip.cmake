# Skip and boot-area schemes, one unit per registered class.
# Source order is registration order.
target_sources(nand_module PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_Ostrel_Nav_Skip.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_Pendrake_Nav_Skip.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_Skip_Monahans_ECC.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_Skip_With_ReedSolomonECC.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_Skip_BCH24EC.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_Skip_with_Check_image_ECC.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_SKIP_OMAP4TQ9100.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_Skip_BBMark.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_Skip_Marlowen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_Skip_RGB.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_ReadBack.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_Skip_MTK8636.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_None_IgnoreBB.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_Skip_MLC.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_Skip_MLC2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_Skip_MLC4.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_Skip_MLC5.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_Skip_MLC3.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ZonedSkip.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_1000_Logical_Block_Skip.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_1000_Logical_Block_Skip_2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_Skip_PrivateArea.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_Block0Only.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_EMP_SDKR2A.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SeggerSkip.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_Segger_StorageLayer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_Ship_With_Segger_Emfile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_Skip_iMX51_2Kpage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_Skip_PLQ.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_Skip_KD_BBT.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_Skip_BBList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_Skip_MX31.cpp
)
