// Algorithm creation: the only place where the device unit's records meet
// the engine's constructor.
#include "frame/AlgoCreate.h"

#include "engine/stdnand.h"
#include "frame/MCX_MX30UF4G28AB_BGA63.h"

QZAlgorithm* AlgoCreate() {
  namespace dev = MCX_MX30UF4G28AB_BGA63;
  // No die split and no data-range limits; 8-bit marks only matter on x16 parts.
  StdNand* nand =
      StdNand::CreateObj(&dev::devParms, dev::devPins, dev::devSectors, &dev::nandParams, 0, 0, 0, 0, 0, false);
  return nand;
}
