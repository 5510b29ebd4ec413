// Scheme 127 "VIR No Map style": only a boot storage area of B blocks at the bottom of
// the device is programmed, B and its reserve R by the page geometry (512 words x 32
// pages: 1,024 / 32; 2,048 x 64: 512 / 32; 4,096 x 64: 256 / 16). Logical blocks 0 ..
// B - R - 1 are the data part; per socket the k-th bad block there takes the k-th good
// block counted down from B - 1, and no table is written (the target finds its
// replacements by the same rule). A socket with more bad blocks than R fails alone, as
// does one whose replacements would run below the reserve. An image holding data in
// the reserve (B - R .. B - 1) is refused at set-up (553). Scheme 169 (bbm/remap/
// BBMgr_VIR_No_Map_Config.h) counts only the bad blocks below B, against "# of
// Allowable Bad Blocks in Boot Area".
#pragma once
#include "bbm/BadBlockMgr.h"

class BBMgrVIR_No_Map : public BadBlockMgr {
 public:
  explicit BBMgrVIR_No_Map(const BB_SCHEME_PARAMS& p) : BBMgrVIR_No_Map(p, BBM_SRC_FILE("BBMgr_VIR_No_Map"), false) {}
  // 40 "Device with these parameters is not found in table" before the object is placed.
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

  int Initialize() override;
  bool BadBlocksReadNotify() override;
  void BlockNumTranslate(uint32_t log, uint32_t* phys) override;
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
  ~BBMgrVIR_No_Map() override;

  uint32_t m_BootAreaBlks = 0;
  uint32_t m_BootReserveBlks = 0;
  uint32_t m_AllowedBootBad = 0;
  uint32_t* m_BlockMap[MAX_SOCKET_NUM] = {};

 protected:
  // bootAreaOnly: the overflow check counts the bad blocks below B against
  // "# of Allowable Bad Blocks in Boot Area" (default R).
  BBMgrVIR_No_Map(const BB_SCHEME_PARAMS& p, const char* unitFile, bool bootAreaOnly);
  // The geometry row of (main words, pages per block): false when there is none.
  static bool Geometry(uint32_t pageSize, uint32_t pages, uint32_t* b, uint32_t* r);
  static BadBlockMgr* Refuse(BB_SCHEME_PARAMS* p, const char* unitFile);

 private:
  bool m_boot_area_only;
};
