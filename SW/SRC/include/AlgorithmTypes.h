// Enumerations shared between the algorithm and the host firmware.
#pragma once
#include <cstdint>

enum PROG_API_TYPE_E : uint32_t {
  PROG_API_BASIC = 1,
  PROG_API_FLASH = 2,
};

struct AlgorithmTypes {
  enum ALGO_TYPE_E : uint32_t {
    ALGO_ROOT = 1,
    ALGO_FLASH = 2,
    ALGO_TYPE3 = 3,
    ALGO_TYPE4 = 4,
    ALGO_NAND = 5,
    ALGO_TYPE6 = 6,
    ALGO_TYPE8 = 8,
    ALGO_TYPE9 = 9,
    ALGO_TYPE10 = 10,
  };

  enum ALG_SUPPORT_QUERY_E : uint32_t {
    ALG_SUPPORT_IMAGE_PAGING = 0,
    ALG_SUPPORT_RUSHGATE = 2,
  };

  // Operation named in failure reports.
  enum DEV_OP_E : uint32_t {
    ID_CHECK = 0,
    BLANK_CHECK = 1,
    ERASE = 2,
    PROGRAM = 3,
    VERIFY = 5,
    READ = 6,
    BAD_BLOCK_CHECK = 7,
    NO_OP = 25,
  };

  enum OSC_FREQ_E : uint32_t {
    OSC_FREQ_DEFAULT = 0,
  };
};

// Results of the host-facing operations.
enum OP_RESULT_E : int {
  OP_OK = 0,
  OP_ABORTED = 1,
  OP_NOT_SUPPORTED = 2,
  OP_BLANK_FAIL = 3,
  OP_PROGRAM_FAIL = 6,
  OP_ERASE_FAIL = 10,
  OP_VERIFY_FAIL = 11,
  OP_READ_FAIL = 12,
};

// Codes passed to the host's ErrorThrow.
enum THROW_CODE_E : uint32_t {
  TC_HEAP_EXHAUSTED = 31,
  TC_ASSERT = 32,
  TC_NOT_IMPLEMENTED = 33,
  TC_BOARD_TYPE = 37,
  TC_ARG_RANGE = 39,
  TC_ADDR_RANGE = 40,
  TC_USER_DATA_SIZE = 41,
  TC_NO_MEMORY = 545,
  TC_DEVICE_SETUP = 552,
  TC_JOB_SETUP = 553,
  TC_IMAGE_STREAM = 689,
};

// Register ids of HWRegGet.
enum HW_REG_E : uint32_t {
  HWREG_DUT0_WDATA = 0,
  HWREG_DUT1_WDATA = 1,
  HWREG_DUT2_WDATA = 2,
  HWREG_DUT3_WDATA = 3,
  HWREG_NAND_CTRL = 4,
  HWREG_MODE = 5,
  HWREG_DUT_CTRL = 6,
  HWREG_DUT_DATA_SEL = 7,
  HWREG_OSC_CTRL = 8,
  HWREG_LEGACY_CFG = 9,
  HWREG_FPGA_VER = 12,
  HWREG_DUT0_RDATA = 13,
  HWREG_DUT1_RDATA = 14,
  HWREG_DUT2_RDATA = 15,
  HWREG_DUT3_RDATA = 16,
  HWREG_OSC_FREQ = 21,
  HWREG_ADDR_CFG = 26,
};

enum SECTOR_MAP_E : uint32_t {
  SECTOR_MAP_ERASE = 0,
  SECTOR_MAP_PROG = 1,
};

// Operation the host is running (first word of the job-info record).
// Only these three are compared by the module; the host uses others too.
enum HOST_OP_E : uint32_t {
  HOST_OP_NONE = 0,
  HOST_OP_PROGRAM = 3,
  HOST_OP_VERIFY = 10,
  HOST_OP_READ = 13,
};

enum SOCKET_STATE_E : uint32_t {
  SOCKET_ACTIVE = 1,
  SOCKET_OFF = 4,
};

enum HW_FEATURE_E : uint32_t {
  HWFEATURE_BYTE_SWAP = 8,
};

enum JOB_TYPE_E : uint32_t {
  JOB_TYPE_PROGRAM = 1,
};

// Commands of MassStorageCtl (host image stream).
enum MSCTL_E : uint32_t {
  MSCTL_QUERY = 1,
  MSCTL_END = 2,
  MSCTL_SEEK = 3,
};

// Job settings ids of JobInfoStringGet.
enum JOB_INFO_STRING_E : uint32_t {
  JOBINFO_IMAGE_SIZE = 18,
  JOBINFO_TEXT19 = 19,
};
