# Scheme base, registry, None and Skip, and the ids registered as plain Skip.
# Source order is registration order.
target_sources(nand_module PRIVATE
  BadBlockMgr.cpp
  BBMgr_None.cpp
  BBMgr_Skip.cpp
  BBMgr_Skip_Atmel_Largepage.cpp
  BBMgr_Skip_With_3ByteECC.cpp
  BBMgr_SkipWithECC.cpp
  BBMgr_Skip_BB_With_Hamming_Ecc.cpp
  BBMgr_Skip_BB_With_BBT_With_BCH4_Ecc.cpp
  BBMgr_BBM_Skip_KD_BCH4_32B_Spare.cpp
)
