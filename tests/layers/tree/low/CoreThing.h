#pragma once

#include "low/Low.h" // the core file builds on nothing: rejected
