# Module session driver shared by the job runner and the end-to-end tests.
# `nanddriver` carries the module's object files itself (static initialisers
# must survive the link), so consumers link it alone, without nand_module.
add_library(nanddriver_core STATIC ${CMAKE_CURRENT_LIST_DIR}/driver/Session.cpp)
target_link_libraries(nanddriver_core PUBLIC nandsim nandalg_platform PRIVATE nandalg_options)
target_include_directories(nanddriver_core PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/SW/SRC/include)

add_library(nanddriver INTERFACE)
target_link_libraries(nanddriver INTERFACE nanddriver_core
  $<TARGET_OBJECTS:nand_module> $<TARGET_OBJECTS:nand_entry> $<TARGET_OBJECTS:nand_factory>
  nandsim Threads::Threads)
# The object files above are link inputs only: build them before any consumer links.
add_dependencies(nanddriver_core nand_module nand_entry nand_factory)
