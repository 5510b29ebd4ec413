// Device description records compiled into a device unit and handed to the
// host (GetDevParms, GetDevPins, GetDevSectors). Field order and widths are
// an interface with the host: on the controller the records are big-endian
// and 32-bit, so never turn them into bytes through host byte order.
#pragma once
#include <cstddef>
#include <cstdint>

// Device parameters. The "SFSPCFY: <field>" settings overwrite 19 of these
// fields in place (FlashAlg::Initialize).
struct DEVPARMS {
  uint32_t host_param0;         // 0x00 host-side, not read
  uint32_t adapter_id;          // 0x04 socket-adapter catalogue number
  uint16_t host_param8;         // 0x08 host-side, not read
  uint16_t manufacturer_id;     // 0x0A first ID byte
  uint16_t device_id;           // 0x0C second ID byte
  uint8_t data_width;           // 0x0E bus width in bits (8 or 16)
  uint8_t pad0f;                // 0x0F
  uint32_t dev_bytes;           // 0x10 size including spare areas
  uint32_t num_sectors;         // 0x14 sectors (= blocks)
  uint16_t pin_count;           // 0x18 entries of the pin map
  uint16_t voltage_vcc;         // 0x1A supplies in 10 mV units
  uint16_t voltage_vpp;         // 0x1C
  uint16_t voltage_vih;         // 0x1E
  uint16_t voltage_ref;         // 0x20
  uint16_t pad22;               // 0x22
  uint32_t erase_poll_count;    // 0x24 status polls for one block erase
  uint32_t program_poll_count;  // 0x28 status polls for one page program
  uint32_t host_param2c;        // 0x2C host-side, not read
  uint32_t reserved1;           // 0x30 option words, bits in DevOpt
  uint32_t reserved2;           // 0x34
  uint32_t reserved3;           // 0x38
  uint32_t reserved4;           // 0x3C
  uint16_t voltage_vcc_high;    // 0x40 margin and programming levels
  uint16_t voltage_vpp_high;
  uint16_t voltage_vih_high;
  uint16_t voltage_vcc_low;
  uint16_t voltage_vpp_low;
  uint16_t voltage_vih_low;
  uint16_t voltage_vcc_prog;
  uint16_t voltage_vpp_prog;
  uint16_t voltage_vih_prog;
  uint16_t pad52;  // 0x52
};
static_assert(sizeof(DEVPARMS) == 84, "DEVPARMS is a host interface record");
static_assert(offsetof(DEVPARMS, dev_bytes) == 0x10 && offsetof(DEVPARMS, voltage_ref) == 0x20 &&
                  offsetof(DEVPARMS, reserved1) == 0x30 && offsetof(DEVPARMS, voltage_vcc_high) == 0x40 &&
                  offsetof(DEVPARMS, pad52) == 0x52,
              "DEVPARMS layout");

// One package ball of the pin map; an unconnected ball is {31, 0}.
struct DEVPINS {
  uint32_t pin_signal;  // PIN_NAME_E
  uint32_t pin_type;
};
static_assert(sizeof(DEVPINS) == 8, "DEVPINS entry");

// Address range of one sector as the host sees it (bytes, inclusive).
struct DEVSECTORS {
  uint32_t first_byte;
  uint32_t last_byte;
};
static_assert(sizeof(DEVSECTORS) == 8, "DEVSECTORS entry");

// Run of equal sectors; a list ends at a count or size of 0.
struct DEVSECTORGROUPS {
  uint32_t start_hi;
  uint32_t start_lo;
  uint32_t sector_size;
  uint32_t sector_count;
};
static_assert(sizeof(DEVSECTORGROUPS) == 16, "DEVSECTORGROUPS entry");

// 64-bit variant, only stored and returned (GetDevParms64).
struct DEVPARMS_64 {
  DEVPARMS parms;
  uint32_t dev_bytes_hi;
  uint32_t num_sectors_hi;
};

// Pin names of the programmer used by the NAND records (PIN_NAME_E).
enum PIN_NAME_E : uint32_t {
  PIN_NC = 31,
  PIN_D0 = 32,  // data lines 32-39
  PIN_D7 = 39,
  PIN_CLE = 164,
  PIN_ALE = 165,
  PIN_WE = 166,
  PIN_OE = 167,
  PIN_SE = 169,
};

// Option bits of DEVPARMS reserved1..reserved4. "Reset" is a CE pulse, FFh and
// a busy wait with the record's reset timeout.
namespace DevOpt {
// reserved1
constexpr uint32_t R1_BBMARK_OFFSET_GIVEN = 0x8000;  // bits 0-14 = mark offset in the spare area
constexpr uint32_t R1_BBMARK_OFFSET_MASK = 0x7FFF;
// reserved2
constexpr uint32_t R2_TWO_CYCLE_READ = 0x1;  // 00h, address, 30h
constexpr uint32_t R2_REREAD_IRQ_MASK_DATA =
    0x10;  // two-cycle read, 00h/30h again after the busy poll, IRQs masked around 8-bit data writes
constexpr uint32_t R2_IRQ_MASK_ADDR = 0x100;         // IRQs masked during address cycles
constexpr uint32_t R2_STATUS_EACH_PAGE = 0x1000;     // program status right after each page
constexpr uint32_t R2_CE_PULSE_AFTER_CMD = 0x10000;  // CE pulse between command and address cycles
constexpr uint32_t R2_CE_PULSE_BEFORE_SAFETY_ID = 0x20000;
constexpr uint32_t R2_READY_BIT_GIVEN = 0x800000;  // ready bit = 1 << bits 20-22
constexpr uint32_t R2_READY_BIT_SHIFT = 20;
constexpr uint32_t R2_READY_BIT_FIELD = 0x700000;
constexpr uint32_t R2_ID_MASK_FF00 = 0x1000000;  // ID bytes compared under mask 0xFF00
// reserved3
constexpr uint32_t R3_RESET_BEFORE_PROG = 0x1;
constexpr uint32_t R3_DIE_RESET_BETWEEN_ID = 0x2;
constexpr uint32_t R3_RESET_BEFORE_READ = 0x4;
constexpr uint32_t R3_NO_DIE_RESET_AFTER_ERASE = 0x8;  // one device reset after the erase run instead
constexpr uint32_t R3_DIE_RESET_AFTER_VERIFY = 0x10;
constexpr uint32_t R3_FF_BEFORE_SOCKET_CHANGE = 0x20;
constexpr uint32_t R3_RESET_BEFORE_MARK_READ = 0x40;
constexpr uint32_t R3_POLL_DELAY_SHIFT = 8;  // bits 8-11 = n: 50 * 2^n - 50 us between polls
constexpr uint32_t R3_POLL_DELAY_FIELD = 0xF00;
// reserved4
constexpr uint32_t R4_ERASE_USING_BBM = 0x1;
constexpr uint32_t R4_RESEND_STATUS_CMD = 0x2;  // also ID command twice, scan skips a safety ID check
constexpr uint32_t R4_FORCE_STD_MODE = 0x4;     // CPU-driven data paths only
constexpr uint32_t R4_MARK_PAGE_LAST = 0x10;    // page (pages per block - 1)
constexpr uint32_t R4_MARK_PAGE_LAST2 = 0x20;   // page (pages per block - 2)
constexpr uint32_t R4_MARK_PAGE_0 = 0x40;
constexpr uint32_t R4_BAD_ONLY_IF_00 = 0x80;
constexpr uint32_t R4_MARK_PAGE_1 = 0x2000;
constexpr uint32_t R4_DIE_COUNT_SHIFT = 8;  // bits 8-11 = d: d + 1 dies
constexpr uint32_t R4_DIE_COUNT_FIELD = 0xF00;
constexpr uint32_t R4_SUBTRACT_STARTBLK = 0x1000;
constexpr uint32_t R4_IRQ_MASK_VERIFY_READ = 0x40000000;
constexpr uint32_t R4_VIH_BEFORE_VCC = 0x80000000;

constexpr uint32_t PollDelayUs(uint32_t reserved3) {
  return 50u * (1u << ((reserved3 & R3_POLL_DELAY_FIELD) >> R3_POLL_DELAY_SHIFT)) - 50u;
}
constexpr uint32_t DieCount(uint32_t reserved4) {
  return ((reserved4 & R4_DIE_COUNT_FIELD) >> R4_DIE_COUNT_SHIFT) + 1u;
}
constexpr uint8_t ReadyBit(uint32_t reserved2) {
  return (reserved2 & R2_READY_BIT_GIVEN)
             ? static_cast<uint8_t>(1u << ((reserved2 & R2_READY_BIT_FIELD) >> R2_READY_BIT_SHIFT))
             : static_cast<uint8_t>(0x40);
}
}  // namespace DevOpt
