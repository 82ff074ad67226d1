#pragma once

// Thrown by the fixed-size matrix algebra when an inversion meets a (near)
// zero pivot or an (near) infinite quotient.
class MVException
{
public:
  enum Code
  {
    DivByPosZero = 1,
    DivByNegZero = 2,
    PosInfValue = 3,
    NegInfValue = 4,
    DetNegative = 5,
    DetCloseToZero = 6,
  };

  int code;

  explicit MVException(int code) : code(code) {}

  // One line naming the fault; "Unknown" for a code outside the table.
  const char* getDescription() const;
};
