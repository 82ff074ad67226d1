#pragma once

#include "tools/ikfast/LegSolverWrapper.h"
#include "tools/ikfast/naov4/NaoV4LegSolver.h"

/** The Nao V4's left leg with joint limits: ankle pose in the torso frame (m); JointId 10..15. */
using NaoV4LeftLegIK = LegSolverWrapper<&naov4::solveLeftLeg>;
