// The read-back copy of the partition families' table schemes: the engine's read
// buffer holds one 16-bit item per bus cycle, in the host's own order. Width 8 takes
// the low byte of each item; width 16 each item, low byte first (the part's byte
// order). Items are read with memcpy because the buffer need not be aligned.
#pragma once
#include <cstdint>

namespace bbmcore {

// count items from src into dst; false (nothing copied) for another width.
bool ReadItemsCopy(uint8_t* dst, const uint8_t* src, uint32_t count, uint32_t width);

}  // namespace bbmcore
