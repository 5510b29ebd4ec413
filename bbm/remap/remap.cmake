# Reserved-area remapping schemes. Source order is registration order.
target_sources(nand_module PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/XsrPool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_GBBM2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_GBBM22_WFTImageFormat.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_GBBM2_PIA_RFS121.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_ADI_XSR.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_GBBM22_ZELV.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_RBA_TRQ25.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_RBA_TRQ22.cpp
)
