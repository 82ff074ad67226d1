#pragma once

#include "tools/ikfast/LegSolverWrapper.h"
#include "tools/ikfast/naov4/NaoV4LegSolver.h"

/** The Nao V4's right leg with joint limits: ankle pose in the torso frame (m); JointId 16..21. */
using NaoV4RightLegIK = LegSolverWrapper<&naov4::solveRightLeg>;
