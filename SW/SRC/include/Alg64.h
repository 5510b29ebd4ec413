// 64-bit device records of the algorithm object.
#pragma once
#include "DevParms.h"

class Alg64 {
 public:
  explicit Alg64(DEVSECTORGROUPS* groups = nullptr, DEVPARMS_64* parms64 = nullptr)
      : m_pDevSectorGroups(groups), m_pDevParms64(parms64) {}
  Alg64(const Alg64&) = delete;
  Alg64& operator=(const Alg64&) = delete;

  virtual DEVSECTORGROUPS* GetDevSectorGroups() { return m_pDevSectorGroups; }
  virtual DEVPARMS_64* GetDevParms64() { return m_pDevParms64; }
  virtual ~Alg64() = default;

 protected:
  DEVSECTORGROUPS* m_pDevSectorGroups;
  DEVPARMS_64* m_pDevParms64;
};
