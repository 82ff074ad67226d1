#pragma once

#include <vector>

// A motion curve: maps the frame index of a recorded motion (frame 0 first,
// 20 ms per frame) to a joint angle (rad). Its parameters are one flat array
// so that an optimiser can search over the parameters of many curves at once.
class Function
{
public:
  explicit Function(int parameterCount = 0) : parameters(parameterCount, 0.0) {}
  virtual ~Function() = default;

  virtual void setParameters(const double* values);
  virtual void getParameters(double* out) const;
  virtual int numParameters() const { return int(parameters.size()); }
  virtual double value(double x) const = 0;

protected:
  std::vector<double> parameters;
};

// sum p_i (0.005 x)^i: one frame is 0.005 units, so coefficients stay of
// similar size over a motion of a few hundred frames.
class Polynomial : public Function
{
public:
  explicit Polynomial(int coefficients) : Function(coefficients) {}
  double value(double x) const override;
};

// exp(-(x - mean)^2 / (2 sd^2)); parameters mean, standard deviation.
class Gaussian : public Function
{
public:
  Gaussian() : Function(2) {}
  double value(double x) const override;
};

// 1 / (1 + exp(-(x - centre) / scale)); parameters centre, scale.
class Sigmoid : public Function
{
public:
  Sigmoid() : Function(2) {}
  double value(double x) const override;
};

// offset + sum w_k B_k(x) over fixed basis curves (not owned); the parameters
// are the offset and one weight per basis curve.
class LinearBasisFunc : public Function
{
public:
  explicit LinearBasisFunc(int basisCount) : Function(basisCount + 1), basisCount(basisCount) {}
  void addBasis(const Function* basis) { bases.push_back(basis); }
  double value(double x) const override;

protected:
  std::vector<const Function*> bases;
  int basisCount;
};

class SigmoidLinearBasisFunc : public LinearBasisFunc
{
public:
  using LinearBasisFunc::LinearBasisFunc;
};

// Consecutive pieces (not owned) over frame ranges starting at `start`; each
// piece sees the frame index relative to its own start. The parameters are
// those of all pieces in piece order.
class PiecewiseFunc : public Function
{
public:
  explicit PiecewiseFunc(double start = 0.0) : start(start) {}
  void addPiece(Function* piece, double width);

  void setParameters(const double* values) override;
  void getParameters(double* out) const override;
  int numParameters() const override { return totalParameters; }
  // Beyond the end of the last piece the last piece is evaluated.
  double value(double x) const override;

protected:
  std::vector<Function*> pieces;
  int totalParameters = 0;
  double start;
  std::vector<double> widths; // frames
};

// Every piece contributes, weighted by the shared weight curve (not owned) of
// the distance of x from the piece's centre.
class LocallyWeightedFunc : public PiecewiseFunc
{
public:
  LocallyWeightedFunc(const Function* weight, double start = 0.0) : PiecewiseFunc(start), weight(weight) {}
  double value(double x) const override;

private:
  const Function* weight;
};
