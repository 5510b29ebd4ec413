// Flash operations of the algorithm object: construction, host pointer and
// the "SFSPCFY: " overrides of the device parameters.
#include "FlashAlg.h"

#include <cstddef>

namespace {

// One override: setting key and the DEVPARMS field it replaces (16-bit
// fields keep the low half of the setting).
struct DevParmOverride {
  const char* key;
  uint16_t DEVPARMS::*field16;
  uint32_t DEVPARMS::*field32;
};

const DevParmOverride kOverrides[FlashAlg::kNumDevParmOverrides] = {
    {"SFSPCFY: manufacturer_id", &DEVPARMS::manufacturer_id, nullptr},
    {"SFSPCFY: device_id", &DEVPARMS::device_id, nullptr},
    {"SFSPCFY: voltage_vcc", &DEVPARMS::voltage_vcc, nullptr},
    {"SFSPCFY: voltage_vpp", &DEVPARMS::voltage_vpp, nullptr},
    {"SFSPCFY: voltage_vih", &DEVPARMS::voltage_vih, nullptr},
    {"SFSPCFY: voltage_ref", &DEVPARMS::voltage_ref, nullptr},
    {"SFSPCFY: reserved1", nullptr, &DEVPARMS::reserved1},
    {"SFSPCFY: reserved2", nullptr, &DEVPARMS::reserved2},
    {"SFSPCFY: reserved3", nullptr, &DEVPARMS::reserved3},
    {"SFSPCFY: reserved4", nullptr, &DEVPARMS::reserved4},
    {"SFSPCFY: voltage_vcc_high", &DEVPARMS::voltage_vcc_high, nullptr},
    {"SFSPCFY: voltage_vpp_high", &DEVPARMS::voltage_vpp_high, nullptr},
    {"SFSPCFY: voltage_vih_high", &DEVPARMS::voltage_vih_high, nullptr},
    {"SFSPCFY: voltage_vcc_low", &DEVPARMS::voltage_vcc_low, nullptr},
    {"SFSPCFY: voltage_vpp_low", &DEVPARMS::voltage_vpp_low, nullptr},
    {"SFSPCFY: voltage_vih_low", &DEVPARMS::voltage_vih_low, nullptr},
    {"SFSPCFY: voltage_vcc_prog", &DEVPARMS::voltage_vcc_prog, nullptr},
    {"SFSPCFY: voltage_vpp_prog", &DEVPARMS::voltage_vpp_prog, nullptr},
    {"SFSPCFY: voltage_vih_prog", &DEVPARMS::voltage_vih_prog, nullptr},
};

}  // namespace

FlashAlg::FlashAlg(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors)
    : FlashAlg(parms, pins, sectors, AlgorithmTypes::ALGO_FLASH, PROG_API_FLASH) {}

FlashAlg::FlashAlg(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, AlgorithmTypes::ALGO_TYPE_E type,
                   PROG_API_TYPE_E apiType)
    : QZAlgorithm(parms, pins, type, apiType), m_pFlashApi(nullptr), m_pDevSectors(sectors) {}

void FlashAlg::ProgApiPtrSet(ProgAPI* api) {
  QZAlgorithm::ProgApiPtrSet(api);
  m_pFlashApi = api;
}

void FlashAlg::Initialize() {
  QZAlgorithm::Initialize();
  if (m_pProgAPI == nullptr) return;
  m_pProgAPI->EventLogPost("FlashAlg:Initialize()\n");
  if (m_pDevParms == nullptr) return;

  // Preset once and never compared: an absent key leaves it untouched.
  uint32_t value = 0xA5A51234u;
  bool found = false;
  for (const DevParmOverride& o : kOverrides) {
    if (!m_pProgAPI->SFValueGet(o.key, &value)) continue;
    if (o.field16 != nullptr)
      m_pDevParms->*o.field16 = static_cast<uint16_t>(value);
    else
      m_pDevParms->*o.field32 = value;
    found = true;
  }
  if (found) m_pProgAPI->EventLogPost("FlashAlg:Initialize(), some SFSPCFY value found\n");
}
