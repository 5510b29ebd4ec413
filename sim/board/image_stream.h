// Source of the host's image stream, read by the board's stream loader.
#pragma once
#include <cstdint>

namespace sim {

class ImageStream {
 public:
  virtual ~ImageStream() = default;
  // Copies up to `bytes` from the stream cursor into dst and advances the
  // cursor; returns the bytes delivered (short at the end of the image).
  virtual uint32_t StreamRead(uint8_t* dst, uint32_t bytes) = 0;
};

}  // namespace sim
