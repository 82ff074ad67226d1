#pragma once

#include "high/High.h" // upwards: rejected
