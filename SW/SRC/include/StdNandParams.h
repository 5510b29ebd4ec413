// NAND engine records of a device unit: geometry, timing, pins, dies, OTP.
#pragma once
#include <cstdint>

// Older record: the first nine fields of StdNandParamsPins.
struct StdNandParams {
  uint32_t blocks;        // device blocks
  uint32_t image_blocks;  // blocks available to the image
  uint32_t pages_per_block;
  uint32_t blk_bad_max;    // default maximum of bad blocks per socket
  uint32_t main_bytes;     // main-area bytes per page
  uint32_t spare_bytes;    // spare bytes per page
  uint32_t ale_style;      // 0: 3 address bytes; 1, 2, 4: 4; 3, 5, 6, 7: 5; above 7 rejected
  uint32_t read_timeout;   // status polls for read and busy waits
  uint32_t reset_timeout;  // status polls after a reset
};

struct StdNandParamsPins {
  uint32_t blocks;
  uint32_t image_blocks;
  uint32_t pages_per_block;
  uint32_t blk_bad_max;
  uint32_t main_bytes;
  uint32_t spare_bytes;
  uint32_t ale_style;
  uint32_t read_timeout;
  uint32_t reset_timeout;
  uint32_t pin_we;  // programmer pin names (PIN_NAME_E)
  uint32_t pin_oe;
  uint32_t pin_ale;
  uint32_t pin_cle;
  uint32_t pin_ce;
  uint32_t pin_se;
  const char* bbm_setting_name;  // null = "Bad block handling type"
  uint32_t sector_offset;        // added to a block before the host's sector-map query
  uint8_t unused;
  uint8_t sm_wait_states;  // FPGA state-machine wait states
};

// Per die; last_block inclusive.
struct NandDieInfo {
  uint32_t device_id;
  uint32_t ce_pin;
  uint32_t first_block;
  uint32_t last_block;
  uint8_t unused[16];
};
static_assert(sizeof(NandDieInfo) == 32, "NandDieInfo");

struct NAND_OTP_Sector {
  uint32_t image_sector;  // image sector whose data is the OTP content
  uint32_t device_block;
  uint32_t page;
  uint32_t column;
};

struct NAND_OTP_Info {
  uint32_t sector_count;
  uint8_t entry_cmd_count;  // OTP-entry command bytes sent with CLE before an OTP access
  uint8_t entry_cmds[14];
  uint8_t flags;  // OTP_FLAG_*
  uint8_t read_exit_cmd;
  uint8_t prog_exit_cmd;
  uint8_t unused[14];
  NAND_OTP_Sector* sectors;

  static constexpr uint8_t OTP_FLAG_READ_EXIT = 0x1;  // after read, verify and blank check
  static constexpr uint8_t OTP_FLAG_PROG_EXIT = 0x2;  // after programming
};
