// What the module declares to the kernel's loader and to the host loader.
// Both live in sections of their own; the module never reads them.
#pragma once
#include <cstdint>

// Load-module configuration block. Integer fields are stored as big-endian
// bytes, whatever the build's byte order.
struct LmConfigBlock {
  uint8_t magic[4];           // 0x2BAD4ADA
  uint8_t text_size[4];       // size of the text area
  uint8_t text_used[4];       // bytes of text used, no terminating zero
  const LmConfigBlock* self;  // the block's own address
  char description[32];       // "OSE load module", zero-padded
  char text[0x1000];          // key=value lines, then zeros
};

extern const LmConfigBlock lm_config_block;

// Algorithm signature section read by the host loader.
constexpr uint32_t kAlgSignatureSize = 0x41C;
constexpr uint32_t kAlgBannerField = 40;
constexpr uint32_t kAlgSignatureDigits = 58;
struct AlgSignatureSection {
  uint8_t bytes[kAlgSignatureSize];
};
extern const AlgSignatureSection lm_alg_signature;
