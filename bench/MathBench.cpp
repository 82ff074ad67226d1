/*
 * Times the small pose, rotation, matrix and joint-value operations that motion and localisation
 * code repeats. Inputs are built before each timed loop, and results go through DoNotOptimize so
 * that the compiler keeps the work. The pose chain and the odometry sum carry their result into
 * the next iteration, while the other benchmarks repeat the same calculation.
 */
#include <benchmark/benchmark.h>

#include "framework/JointValues.h"
#include "math/Matrix.h"
#include "math/Pose2D.h"
#include "math/Pose3D.h"

// The kinematic chain step of forward kinematics: one joint rotation and one
// concatenation per body part.
static void BM_Pose3DChain(benchmark::State& state)
{
  Pose3D pose;
  const Pose3D link(RotationMatrix::fromRollPitchYaw(0.01, -0.02, 0.03), Vector3<>(0.0, 0.05, -0.1));
  double angle = 0.1;
  for(auto _ : state)
  {
    // A fresh copy is needed each time because rotateY changes the rotation in place.
    Pose3D joint = link;
    joint.rotation.rotateY(angle);
    pose.concatenate(joint);
    angle += 1e-3;
    benchmark::DoNotOptimize(pose);
  }
}
BENCHMARK(BM_Pose3DChain);

static void BM_RotationVector(benchmark::State& state)
{
  const RotationMatrix r = RotationMatrix::fromRollPitchYaw(0.3, -0.2, 1.1);
  for(auto _ : state)
  {
    Vector3<> v = r.getRotationVector();
    benchmark::DoNotOptimize(v);
    RotationMatrix back = RotationMatrix::fromRotationVector(v);
    benchmark::DoNotOptimize(back);
  }
}
BENCHMARK(BM_RotationVector);

// The observer's innovation covariance is inverted every cycle.
static void BM_Matrix2x2Invert(benchmark::State& state)
{
  Matrix<2, 2, float> m(Vector<2, float>(4.f, 1.f), Vector<2, float>(1.f, 3.f));
  for(auto _ : state)
  {
    // Marking the input as possibly changed stops the compiler from inverting the constant matrix
    // once and reusing the result. Its determinant is 4 * 3 - 1 * 1 = 11, so an inverse exists.
    benchmark::DoNotOptimize(m);
    Matrix<2, 2, float> inverse = m.invert();
    benchmark::DoNotOptimize(inverse);
  }
}
BENCHMARK(BM_Matrix2x2Invert);

static void BM_Pose2DOdometry(benchmark::State& state)
{
  Pose2D odometry;
  const Pose2D step(0.01, 0.002, -0.0005);
  for(auto _ : state)
  {
    odometry += step;
    benchmark::DoNotOptimize(odometry);
  }
}
BENCHMARK(BM_Pose2DOdometry);

// Keyframe interpolation and the weighted blend of the motion combination.
static void BM_JointValuesBlend(benchmark::State& state)
{
  JointValues a, b;
  for(int i = 0; i < JointValues::numOfEntries; ++i)
    b[i].angle = 0.01f * i;
  for(auto _ : state)
  {
    JointValues key = JointValues::interpolate(a, b, 0.3);
    // The weights 0.6 and 0.4 add up to 1.
    JointValues blended = key * 0.6f;
    blended += b * 0.4f;
    benchmark::DoNotOptimize(blended);
  }
}
BENCHMARK(BM_JointValuesBlend);
