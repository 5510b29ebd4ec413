# Codecs of the reserved-area table pages.
set(_codec ${CMAKE_SOURCE_DIR}/bbm/codec)
nandalg_add_bench(reserve_codecs_bench SOURCES reserve_codecs_bench.cpp
  ${_codec}/BchCode.cpp ${_codec}/BchProfile.cpp ${_codec}/Bch4M13.cpp ${_codec}/PocketMorySpareEcc.cpp
  ${_codec}/BrcmBch4.cpp ${_codec}/BCH12.cpp ${_codec}/Bch16M14.cpp ${_codec}/RsCode.cpp
  ${CMAKE_SOURCE_DIR}/bbm/partition_bbt/BinaryGaloisField.cpp ${CMAKE_SOURCE_DIR}/bbm/partition_bbt/Rs10Ecc.cpp)
