#include "bbm/format/Fx41HeaderStamp.h"

#include <cstring>

namespace bbmformat {

void Fx41HeaderStampPut(uint8_t* page, uint32_t mainBytes) {
  std::memcpy(page + mainBytes, kFx41HeaderStamp, kFx41HeaderStampBytes);
}

}  // namespace bbmformat
