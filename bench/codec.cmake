# Shared codecs on a full 2,048-byte page (or their sector split).
set(_codec ${CMAKE_SOURCE_DIR}/bbm/codec)
nandalg_add_bench(codec_bench SOURCES codec_bench.cpp
  ${_codec}/BchCode.cpp ${_codec}/HammingCore.cpp ${_codec}/Crc32.cpp ${_codec}/HammingEcc6Byte.cpp
  ${_codec}/ImxNfcHammingEcc.cpp ${_codec}/HammingLayout.cpp ${_codec}/HammingCodes.cpp ${_codec}/StBch18Ecc.cpp ${_codec}/Bch4M13.cpp
  ${CMAKE_SOURCE_DIR}/bbm/BBMgr_ECC.cpp ${CMAKE_SOURCE_DIR}/bbm/Monahans_BCH.cpp)
