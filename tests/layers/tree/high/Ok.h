#pragma once

#include <vector>

#include "Generated.hpp"
#include "high/High.h"
#include "low/CoreThing.h"
