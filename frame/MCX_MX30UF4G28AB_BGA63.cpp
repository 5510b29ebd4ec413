// Device unit records.
#include "frame/MCX_MX30UF4G28AB_BGA63.h"

namespace MCX_MX30UF4G28AB_BGA63 {

DEVPARMS devParms = {
    1,                                   // host_param0
    kAdapterId,                          // adapter_id
    0x6400,                              // host_param8
    0xC2,                                // manufacturer_id
    0xAC,                                // device_id
    8,                                   // data_width
    0,                                   // pad
    0x21000000u,                         // dev_bytes: 4,096 x 64 x 2,112
    4096,                                // num_sectors
    kPinCount,                           // pin_count
    180,                                 // voltage_vcc (1.80 V)
    800,                                 // voltage_vpp
    170,                                 // voltage_vih
    0,                                   // voltage_ref
    0,                                   // pad
    10000,                               // erase_poll_count
    750,                                 // program_poll_count
    3,                                   // host_param2c
    DevOpt::R1_BBMARK_OFFSET_GIVEN | 0,  // reserved1: mark at spare offset 0
    DevOpt::R2_TWO_CYCLE_READ,           // reserved2
    DevOpt::R3_RESET_BEFORE_PROG,        // reserved3
    0,                                   // reserved4: one die, mark pages 0 and 1
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,  // high, low and programming levels
    0,  // pad
};

namespace {
constexpr DEVPINS NC = {PIN_NC, 0};
constexpr DEVPINS PWR_VCC = {1, 10};
constexpr DEVPINS PWR_GND = {3, 11};
}  // namespace

DEVPINS devPins[kPinCount] = {
    /*  0 */ {12, 1},      {PIN_ALE, 1}, NC,      {0x100A0, 1}, {PIN_WE, 4}, {15, 1}, NC,      {PIN_OE, 4},
    /*  8 */ {PIN_CLE, 1}, NC,           NC,      NC,           NC,          NC,      NC,      NC,
    /* 16 */ NC,           NC,           NC,      NC,           NC,          NC,      NC,      NC,
    /* 24 */ NC,           NC,           NC,      NC,           NC,          NC,      NC,      {32, 4},
    /* 32 */ NC,           NC,           NC,      PWR_VCC,      NC,          {33, 4}, NC,      PWR_VCC,
    /* 40 */ {37, 4},      {39, 4},      PWR_GND, {34, 4},      {35, 4},     {36, 4}, {38, 4}, PWR_GND,
    /* 48 */ NC,           NC,           NC,      NC,           NC,          NC,      NC,      NC,
    /* 56 */ NC,           NC,           NC,      NC,           NC,          NC,      NC,
};

DEVSECTORS devSectors[kSectorCount] = {
    {0x00000000u, 0x00021000u},
    {0x20FDF000u, 0x20FFFFFFu},
};

StdNandParamsPins nandParams = {
    4096,     // blocks
    4096,     // image_blocks
    64,       // pages_per_block
    80,       // blk_bad_max
    2048,     // main_bytes
    64,       // spare_bytes
    6,        // ale_style: five address cycles
    300,      // read_timeout
    500,      // reset_timeout
    PIN_WE,   // pin_we  0xA6
    PIN_OE,   // pin_oe  0xA7
    PIN_ALE,  // pin_ale 0xA5
    PIN_CLE,  // pin_cle 0xA4
    8,        // pin_ce
    PIN_SE,   // pin_se  0xA9
    nullptr,  // bbm_setting_name: "Bad block handling type"
    0,        // sector_offset
    0,        // not read
    0,        // sm_wait_states
};

}  // namespace MCX_MX30UF4G28AB_BGA63
