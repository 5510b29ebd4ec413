# Cores the scheme families share (skip rule, mark tables, fit check, protected areas, reserve pool).
target_sources(nand_module PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/SkipRule.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MarkTable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FitCheck.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProtectedArea.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ReservePool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MarkOffsetSetting.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ImageReach.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeptBlocks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RelocationScheme.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CompositeRouter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ReadItems.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TableReadback.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ServedSockets.cpp
)
