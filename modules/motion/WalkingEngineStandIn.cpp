/*
 * Instantiates the module, whose whole behaviour is the inline update in its header.
 */
#include "modules/motion/WalkingEngineStandIn.h"

MAKE_MODULE(WalkingEngineStandIn)
