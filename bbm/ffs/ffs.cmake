# File-system and loader remapping formats. Source order is registration order.
target_sources(nand_module PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/FlashFxArea.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_Datalight_v3.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_Datalight_v41.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_Datalight_v41_OMAP.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_TI_XL_FFX3.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_Datalight_v3_MVECC.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Fx33Reserve.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_Datalight_v33.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_Datalight_v33_BCM5892.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_Datalight_FlashFX_Tera.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MtkCore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MtkFileTrans.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_MTK.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_MTK_FDM45.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MtkZph.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_MTK_ZPH.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_MTK_ZPH_V306.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_MTK_ZPH_V310.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_MTK_YVD.cpp
)
