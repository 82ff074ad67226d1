#include "tools/kalman/KalmanError.h"

namespace Kalman
{
// Out of line, so that the exceptions' type information lives in one object file.
KalmanError::~KalmanError() = default;
OutOfBoundError::~OutOfBoundError() = default;
} // namespace Kalman
