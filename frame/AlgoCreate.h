// The device unit's factory: builds the algorithm object from the compiled
// device records before the host is known. Null when creation failed.
#pragma once
#include "QZAlgorithm.h"

QZAlgorithm* AlgoCreate();
