#pragma once

#include <stdexcept>
#include <string>

namespace Kalman
{
/** Any misuse of a filter: sizes beyond the kit's fixed capacity, vectors of the wrong length. */
class KalmanError : public std::logic_error
{
public:
  explicit KalmanError(const std::string& what) : std::logic_error(what) {}
  ~KalmanError() override;
};

/** An element index outside a vector or matrix (only the range-checked variant of the kit tests indices). */
class OutOfBoundError : public KalmanError
{
public:
  explicit OutOfBoundError(const std::string& what) : KalmanError(what) {}
  ~OutOfBoundError() override;
};
} // namespace Kalman
