// Host memory held for one call and released on every way out of it.
#pragma once
#include <cstdint>

#include "FlashProgAPI.h"

class HostBuf {
 public:
  // No bytes: nothing is taken.
  HostBuf(FlashProgAPI* api, uint32_t bytes) : m_api(api), m_p(bytes != 0 ? api->MemAlloc(bytes) : nullptr) {}
  ~HostBuf() {
    if (m_p != nullptr) m_api->MemFree(m_p);
  }
  HostBuf(const HostBuf&) = delete;
  HostBuf& operator=(const HostBuf&) = delete;
  template <typename T = uint8_t>
  T* As() const {
    return static_cast<T*>(m_p);
  }

 private:
  FlashProgAPI* m_api;
  void* m_p;
};
