# nandjob, the job runner: `nandjoblib` (job files, the run, reports and
# dumps; the end-to-end tests use it) and the thin `nandjob` executable.
# Native builds only: CLI11 and nlohmann-json come from the build machine's
# /usr/include and are not in the PowerPC sysroot.
if(CMAKE_CROSSCOMPILING OR NOT TARGET nanddriver)
  return()
endif()
find_path(NANDJOB_JSON_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH)
find_path(NANDJOB_CLI11_INCLUDE CLI/CLI.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH)
if(NOT NANDJOB_JSON_INCLUDE OR NOT NANDJOB_CLI11_INCLUDE)
  message(STATUS "nandjob not built: install nlohmann-json3-dev and libcli11-dev (scripts/deps.sh)")
  return()
endif()

set(_nj ${CMAKE_CURRENT_LIST_DIR}/nandjob)
add_library(nandjoblib STATIC
  ${_nj}/Job.cpp ${_nj}/Image.cpp ${_nj}/Runner.cpp ${_nj}/Report.cpp ${_nj}/Console.cpp ${_nj}/Cli.cpp ${_nj}/Check.cpp)
target_include_directories(nandjoblib PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/SW/SRC/include
  PRIVATE ${NANDJOB_JSON_INCLUDE})
target_link_libraries(nandjoblib PUBLIC nanddriver PRIVATE nandalg_options)
# The module's objects reach the link through nanddriver's interface, which
# does not order their build before ours.
add_dependencies(nandjoblib nand_module nand_entry nand_factory)

add_executable(nandjob ${_nj}/main.cpp)
target_include_directories(nandjob PRIVATE ${NANDJOB_CLI11_INCLUDE})
target_link_libraries(nandjob PRIVATE nandjoblib nandalg_options)
