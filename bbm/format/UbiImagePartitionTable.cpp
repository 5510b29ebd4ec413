#include "bbm/format/UbiImagePartitionTable.h"

#include "frame/ByteOrder.h"

namespace bbmformat {

const char* UbiTableRead(const uint8_t* bytes, const UbiLimits& lim, UbiTable& t) {
  t = UbiTable{};
  t.count = GetLE32(bytes + kUbiCountOffset);
  if (t.count == 0) return "Image Error: Number of Partitions set to 0.";
  if (t.count > kUbiMaxEntries) return "Image Error: Number of Partitions is above 15.";
  uint8_t raw[kUbiMaxEntries * 16];
  for (uint32_t k = 0; k < sizeof(raw); ++k) raw[k] = bytes[kUbiEntriesOffset + k];
  if (lim.swapPairs) {
    for (uint32_t k = 0; k + 1 < sizeof(raw); k += 2) {
      const uint8_t b = raw[k];
      raw[k] = raw[k + 1];
      raw[k + 1] = b;
    }
  }
  uint64_t logical = 0;
  uint64_t pads = 0;
  bool ended = false;
  for (uint32_t u = 0; u < t.count; ++u) {
    UbiEntry& e = t.entry[u];
    e.LStart = GetLE32(raw + 16 * u);
    e.LSize = GetLE32(raw + 16 * u + 4);
    e.PStart = GetLE32(raw + 16 * u + 8);
    e.PSize = GetLE32(raw + 16 * u + 12);
    t.isUbi[u] = bytes[kUbiFlagsOffset + u];
    if (e.LSize == 0) {
      ended = true;
      continue;
    }
    if (ended) return "Image Error: a used partition follows an empty one.";
    if (e.LStart != logical) return "Image Error: partitions do not follow one another in the image.";
    if (e.PSize < e.LSize) return "Image Error: partition holds more data than blocks.";
    if (uint64_t{e.PStart} + e.PSize > lim.devBlocks) return "Image Error: partition exceeds the device.";
    for (uint32_t v = 0; v < u; ++v) {
      const UbiEntry& o = t.entry[v];
      if (o.LSize == 0) continue;
      if (e.PStart < uint64_t{o.PStart} + o.PSize && o.PStart < uint64_t{e.PStart} + e.PSize) {
        return "Image Error: partitions overlap on the device.";
      }
    }
    logical += e.LSize;
    if (t.isUbi[u] == 1) pads += e.PSize - e.LSize;
  }
  if (1 + logical > lim.imgBlocks) return "Image Error: partition data exceeds the image.";
  if (!lim.padsPastImage && 1 + logical + pads > lim.imgBlocks) return "Image Error: pad blocks exceed the image.";
  t.dataBlocks = static_cast<uint32_t>(1 + logical);
  t.padBlocks = static_cast<uint32_t>(pads);
  return nullptr;
}

}  // namespace bbmformat
