// Operations that take a window of the job's image.
#pragma once
#include <cstddef>
#include <cstdint>

#include "AlgorithmTypes.h"

// Window of image data the host passes to Program, Verify and Read. Interface
// record with the host (big-endian, 32-bit pointers on the controller).
// Page p of logical block b sits at beg_data_p + (b * pages + p) * page bytes - beg_addr.
struct ImagePageInfo {
  uint8_t* beg_data_p;   // first byte of the window
  uint8_t* end_data_p;   // last byte of the window (inclusive)
  uint32_t beg_addr;     // low word of the image offset of beg_data_p
  uint32_t beg_sector;   // first logical block of the window
  uint32_t num_sectors;  // logical blocks in the window
  uint8_t host_flag0;    // host fields, never read; the engine's windows use 0, 1, 1, 1, 0
  uint8_t host_flag1;
  uint16_t host_flag2;
  uint16_t host_flag3;
  uint8_t host_flag4;
  uint8_t pad1b;
  uint32_t beg_addr_hi;  // high word of the image offset
  uint32_t xfer_mode;    // XFER_MODE_STREAM: the image arrives as a host stream
  uint32_t unused24;
  uint64_t stream_pos;  // stream position; STREAM_POS_NONE = none

  static constexpr uint32_t XFER_MODE_BUFFER = 1;
  static constexpr uint32_t XFER_MODE_STREAM = 4;
  static constexpr uint64_t STREAM_POS_NONE = ~uint64_t{0};
};
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(ImagePageInfo) == 48 && offsetof(ImagePageInfo, beg_addr) == 0x08 &&
                  offsetof(ImagePageInfo, host_flag0) == 0x14 && offsetof(ImagePageInfo, host_flag4) == 0x1A &&
                  offsetof(ImagePageInfo, beg_addr_hi) == 0x1C && offsetof(ImagePageInfo, xfer_mode) == 0x20 &&
                  offsetof(ImagePageInfo, stream_pos) == 0x28,
              "ImagePageInfo is a host interface record");
#endif

class AlgImagePaging {
 public:
  virtual ~AlgImagePaging() = default;
  virtual int Program(ImagePageInfo& info) = 0;
  virtual int Verify(ImagePageInfo& info) = 0;
  virtual int VerifySecProt() = 0;
  virtual int Read(ImagePageInfo& info) = 0;
  // *out (when given) is set to null; only image paging is supported here.
  virtual bool IsSupported(AlgorithmTypes::ALG_SUPPORT_QUERY_E query, void** out) {
    if (out != nullptr) *out = nullptr;
    return query == AlgorithmTypes::ALG_SUPPORT_IMAGE_PAGING;
  }
};
