#pragma once

#include "tools/xnes/Matrix.h"

namespace xnes
{

// Cost function handed to an Optimizer. The engine asks for the cost of sample
// `index` with no mode (null) and the data pointer its user gave to update();
// the users compute costs first and pass them as that data.
class Function
{
public:
  virtual ~Function() = default;
  virtual double evaluate(const Matrix& x, unsigned index, const void* data, const int* mode) = 0;
  // The function's value at argument x for a parameter vector.
  virtual double value(const Matrix& parameters, double x) = 0;
  virtual const char* name() const = 0;
};

} // namespace xnes
