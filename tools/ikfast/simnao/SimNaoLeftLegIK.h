#pragma once

#include "tools/ikfast/LegSolverWrapper.h"
#include "tools/ikfast/simnao/SimNaoLegSolver.h"

/** The simulated Nao's left leg with joint limits: foot part pose in the torso frame (m); JointId 10..15. */
using SimNaoLeftLegIK = LegSolverWrapper<&simnao::solveLeftLeg>;
