#pragma once

#include "tools/ikfast/LegSolverWrapper.h"
#include "tools/ikfast/simnao/SimNaoLegSolver.h"

/** The simulated Nao's right leg with joint limits: foot part pose in the torso frame (m); JointId 16..21. */
using SimNaoRightLegIK = LegSolverWrapper<&simnao::solveRightLeg>;
