# Shared codecs on a full 2,048-byte page (or their sector split).
set(_codec ${CMAKE_SOURCE_DIR}/bbm/codec)
nandalg_add_bench(codec_bench SOURCES codec_bench.cpp
  ${_codec}/BchCode.cpp ${_codec}/HammingCore.cpp ${_codec}/Crc32.cpp ${_codec}/HammingEcc6Byte.cpp
  ${_codec}/ImxNfcHammingEcc.cpp ${_codec}/HammingLayout.cpp ${_codec}/HammingCodes.cpp ${_codec}/StBch18Ecc.cpp ${_codec}/Bch4M13.cpp
  ${CMAKE_SOURCE_DIR}/bbm/BBMgr_ECC.cpp ${CMAKE_SOURCE_DIR}/bbm/Monahans_BCH.cpp)
set(_ctl ${CMAKE_SOURCE_DIR}/bbm/controller)
nandalg_add_bench(codec_adapters_bench SOURCES codec_adapters_bench.cpp
  ${_codec}/BchCode.cpp ${_codec}/BchProfile.cpp ${_codec}/BchCodes.cpp ${_codec}/Bch4M13.cpp ${_codec}/RsCode.cpp
  ${CMAKE_SOURCE_DIR}/bbm/partition_bbt/BinaryGaloisField.cpp ${CMAKE_SOURCE_DIR}/bbm/partition_bbt/Rs10Ecc.cpp
  ${_ctl}/ImxNfcRsEcc.cpp ${_ctl}/BCH_ECC_IMX.cpp ${_ctl}/ImxBch8Parallel.cpp ${CMAKE_SOURCE_DIR}/bbm/format/MtkImFile.cpp)
