/*
 * Only instantiates the module, since its empty update is defined inline.
 */
#include "modules/motion/MotionRequestStandIn.h"

MAKE_MODULE(MotionRequestStandIn)
