// The closed-form leg solvers of the simulated Nao and the Nao V4 and the
// wrappers that choose one of their solutions within the joint limits.

#include "framework/Module.h"
#include "math/Common.h"
#include "tools/RobotModel/RobotModel.h"
#include "modules/body/representations/FKModel.h"
#include "modules/simulation/representations/JointData.h"
#include "support/ModuleHarness.h"
#include "tools/ikfast/naov4/NaoV4LeftLegIK.h"
#include "tools/ikfast/naov4/NaoV4RightLegIK.h"
#include "tools/ikfast/simnao/SimNaoLeftLegIK.h"
#include "tools/ikfast/simnao/SimNaoRightLegIK.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

// Stands in as the source of JointData, so that RobotModelProvider can run in the harness without
// a simulator. Its update leaves the data as it is, since the tests pass their own angles to a
// separate model.
MODULE(IKSolverTestJointData)
  PROVIDES(JointData)
END_MODULE
class IKSolverTestJointData : public IKSolverTestJointDataBase
{
public:
  void update(JointData&) override {}
};
MAKE_MODULE(IKSolverTestJointData)

namespace
{
using testsupport::ModuleHarness;

// --- The choice among solutions, over a solver stub. ---

LegSolutions stubSolutions;

// Ignores the pose and hands out whatever the test has put into stubSolutions, so the wrapper's
// choice can be tested without any kinematics. As with an empty result of a solver, it returns
// false when there is nothing to choose from.
bool stubSolver(const double*, const double*, LegSolutions& solutions)
{
  solutions = stubSolutions;
  return solutions.count > 0;
}

using StubLegIK = LegSolverWrapper<&stubSolver>;

// Appends to the shared stubSolutions. A test has to clear the list first, or it still sees the
// solutions of the test before it.
void addSolution(double first, double rest = 0.)
{
  const double values[6] = {first, rest, rest, rest, rest, rest};
  stubSolutions.add(values);
}

// Every joint may move from -1 to 1, so a first value of 1.3 violates the limits by 0.3.
StubLegIK wrapperWithLimits()
{
  StubLegIK ik;
  const double lower[6] = {-1, -1, -1, -1, -1, -1};
  const double upper[6] = {1, 1, 1, 1, 1, 1};
  ik.setJointLimits(lower, upper);
  return ik;
}

TEST(IKLegSolverWrapper, ChoosesTheFirstWithinTheLimitsElseTheLeastViolation)
{
  struct Case
  {
    const char* name;
    std::vector<double> firstValues; // one solution each, other joints 0
    bool result;
    double stored;
  };
  // In the third case the second and third solutions violate the limits equally, by 0.1, and the
  // earlier one must win. It is stored although solve returns false. The last case shows that a
  // value equal to a limit counts as within it.
  for(const Case& c : {Case{"two within the limits", {0.5, -0.5}, true, 0.5},
                       Case{"second within the limits", {1.5, 0.25, 0.75}, true, 0.25},
                       Case{"violations 0.3, 0.1, 0.1", {1.3, -1.1, 1.1}, false, -1.1},
                       Case{"values on the limits", {2.0, 1.0}, true, 1.0}})
  {
    StubLegIK ik = wrapperWithLimits();
    stubSolutions.clear();
    for(double v : c.firstValues)
      addSolution(v);
    EXPECT_EQ(ik.solve(RotationMatrix(), Vector3<>()), c.result) << c.name;
    // Exact comparison is right here: the value is passed through, not calculated.
    EXPECT_EQ(ik.getSolution(0), c.stored) << c.name;
    for(int i = 1; i < 6; ++i)
      EXPECT_EQ(ik.getSolution(i), 0.) << c.name;
  }
}

TEST(IKLegSolverWrapper, NoSolutionKeepsTheStoredOne)
{
  StubLegIK ik = wrapperWithLimits();
  stubSolutions.clear();
  addSolution(0.3, 0.2);
  ASSERT_TRUE(ik.solve(RotationMatrix(), Vector3<>()));
  // From here on the solver reports nothing, so the values from the first call must survive the
  // second.
  stubSolutions.clear();
  EXPECT_FALSE(ik.solve(RotationMatrix(), Vector3<>()));
  EXPECT_EQ(ik.getSolution(0), 0.3);
  EXPECT_EQ(ik.getSolution(5), 0.2);
}

// The solver is a plain function given as a template argument and has no object to keep state in,
// so the recorded pose goes into these globals.
double recordedPosition[3];
double recordedRotation[9];

bool recordingSolver(const double* p, const double* r, LegSolutions& solutions)
{
  std::copy(p, p + 3, recordedPosition);
  std::copy(r, r + 9, recordedRotation);
  solutions.clear();
  return false;
}

TEST(IKLegSolverWrapper, PassesThePoseToTheSolverRowAfterRow)
{
  LegSolverWrapper<&recordingSolver> ik;
  // Nine different entries make a transposed matrix show up. It is no real rotation, which does
  // not matter because the recording solver does no calculation with it.
  const RotationMatrix r(Vector3<>(1, 2, 3), Vector3<>(4, 5, 6), Vector3<>(7, 8, 9)); // columns
  EXPECT_FALSE(ik.solve(r, Vector3<>(0.1, 0.2, 0.3)));
  EXPECT_EQ(recordedPosition[0], 0.1);
  EXPECT_EQ(recordedPosition[2], 0.3);
  const double rows[9] = {1, 4, 7, 2, 5, 8, 3, 6, 9};
  for(int i = 0; i < 9; ++i)
    EXPECT_EQ(recordedRotation[i], rows[i]) << i;
}

TEST(IKLegSolverWrapper, EveryLegHasSixJoints)
{
  EXPECT_EQ(SimNaoLeftLegIK().getNumJoints(), 6);
  EXPECT_EQ(SimNaoRightLegIK().getNumJoints(), 6);
  EXPECT_EQ(NaoV4LeftLegIK().getNumJoints(), 6);
  EXPECT_EQ(NaoV4RightLegIK().getNumJoints(), 6);
}

// --- The solvers against forward kinematics. ---

// Joint limits of the simulated body (config/JointCalibration.cfg), degrees,
// in leg joint order.
const double leftMin[6] = {-90, -25, -25, -130, -45, -45};
const double leftMax[6] = {1, 45, 100, 1, 75, 25};
// The right leg mirrors the left in entries 1 and 5: a range of -25 to 45 becomes -45 to 25. The
// other four ranges are equal on both sides.
const double rightMin[6] = {-90, -45, -25, -130, -45, -25};
const double rightMax[6] = {1, 25, 100, 1, 75, 45};

void toRadians(const double* degrees, double* radians)
{
  for(int i = 0; i < 6; ++i)
    radians[i] = fromDegrees(degrees[i]);
}

// Returns the largest of the distance between the origins and the three differences between the
// rotation columns. One bound thus covers position and orientation; a turn by a small angle a
// moves the two columns perpendicular to its axis by about a.
double poseError(const Pose3D& a, const Pose3D& b)
{
  double error = (a.translation - b.translation).abs();
  for(int c = 0; c < 3; ++c)
    error = std::max(error, (a.rotation.c[c] - b.rotation.c[c]).abs());
  return error;
}

// The simulated body's forward kinematics (the tree of RobotModelProvider).
class SimulatedBody
{
public:
  SimulatedBody()
  {
    // EXPECT rather than ASSERT, because the fatal form returns from the function and cannot be
    // used in a constructor.
    EXPECT_TRUE(harness.init());
    // One cycle has to run before the next line, so that RobotModelProvider has filled the FKModel
    // whose structure is taken over.
    harness.runCycles(1);
    model.setupLike(*harness.get<FKModel>());
  }

  Pose3D foot(bool left, const double* legAngles)
  {
    // The other joints stay at zero. Left leg angles start at index 10 and right ones at 16, while
    // the foot poses read below are body parts 16 and 22.
    double angles[RobotModel::numJointIds] = {};
    for(int i = 0; i < 6; ++i)
      angles[(left ? 10 : 16) + i] = legAngles[i]; // in double precision, unlike JointValues
    model.compute(angles);
    return model.bodyPartPoses[left ? 16 : 22];
  }

private:
  ModuleHarness harness{"[main]\nIKSolverTestJointData JointData\nRobotModelProvider FKModel\n"};
  RobotModel model;
};

// The Nao V4 leg written out as a product of its joints (m, torso frame).
Pose3D naoV4Foot(bool left, const double* q)
{
  const double s = left ? 1. : -1.;
  Pose3D p(0., s * 0.05, -0.085);
  // The first axis is slanted between y and z, and the sign s mirrors it: (0, 1, -1) on the left,
  // (0, 1, 1) on the right. No translation separates the first three rotations, so their axes meet
  // in one hip point.
  p.concatenate(Pose3D(RotationMatrix::fromAxisAngle(Vector3<>(0, 1, -s), q[0])));
  p.concatenate(Pose3D(RotationMatrix::fromAxisAngle(Vector3<>(1, 0, 0), q[1])));
  p.concatenate(Pose3D(RotationMatrix::fromAxisAngle(Vector3<>(0, -1, 0), q[2])));
  p.concatenate(Pose3D(Vector3<>(0, 0, -0.1)));
  p.concatenate(Pose3D(RotationMatrix::fromAxisAngle(Vector3<>(0, -1, 0), q[3])));
  p.concatenate(Pose3D(Vector3<>(0, 0, -0.1029)));
  p.concatenate(Pose3D(RotationMatrix::fromAxisAngle(Vector3<>(0, -1, 0), q[4])));
  // The two ankle axes also meet in one point. No offset to the sole follows, so the pose returned
  // is that of the ankle.
  p.concatenate(Pose3D(RotationMatrix::fromAxisAngle(Vector3<>(1, 0, 0), q[5])));
  return p;
}

using SolverFunction = bool (*)(const double*, const double*, LegSolutions&);

// Draws a posture within the limits, turns it into a foot pose with the forward function and
// solves that pose twice: directly, to check each solution, and through the wrapper, to check its
// choice. A failed ASSERT leaves this function but not the calling test, so the other leg is still
// checked.
template <class IK>
void checkRandomPoses(const std::string& name, bool left, SolverFunction solver,
                      const std::function<Pose3D(bool, const double*)>& forward)
{
  std::mt19937 random(left ? 7 : 8);
  double lower[6], upper[6];
  toRadians(left ? leftMin : rightMin, lower);
  toRadians(left ? leftMax : rightMax, upper);
  IK ik;
  ik.setJointLimits(lower, upper);
  int solutionsSeen = 0;
  for(int n = 0; n < 1000; ++n)
  {
    double q[6];
    for(int i = 0; i < 6; ++i)
      q[i] = std::uniform_real_distribution<double>(lower[i], upper[i])(random);
    const Pose3D target = forward(left, q);

    // Every solution of the solver reproduces the pose; one of them is the
    // posture the pose came from.
    const double p[3] = {target.translation.x, target.translation.y, target.translation.z};
    // The rotation is stored by columns but the solver reads it row after row, hence the swapped
    // indices.
    double r[9];
    for(int row = 0; row < 3; ++row)
      for(int c = 0; c < 3; ++c)
        r[3 * row + c] = target.rotation.c[c][row];
    LegSolutions solutions;
    ASSERT_TRUE(solver(p, r, solutions)) << name << " sample " << n;
    bool original = false;
    for(int s = 0; s < solutions.count; ++s)
    {
      EXPECT_LT(poseError(forward(left, solutions.values[s]), target), 1e-6) << name << " sample " << n << " solution " << s;
      double difference = 0.;
      // Compares joint by joint, because a different posture can reach the same pose and would
      // pass the pose check above.
      for(int i = 0; i < 6; ++i)
        difference = std::max(difference, std::abs(solutions.values[s][i] - q[i]));
      original = original || difference < 1e-6;
    }
    EXPECT_TRUE(original) << name << " sample " << n;
    solutionsSeen += solutions.count;

    // Within the limits, so the wrapper finds a solution there.
    ASSERT_TRUE(ik.solve(target.rotation, target.translation)) << name << " sample " << n;
    // The chosen posture need not be q: another solution within the limits may come earlier in the
    // list. Thus its limits and its pose are checked, not its equality with q.
    double chosen[6];
    for(int i = 0; i < 6; ++i)
    {
      chosen[i] = ik.getSolution(i);
      EXPECT_GE(chosen[i], lower[i]);
      EXPECT_LE(chosen[i], upper[i]);
    }
    EXPECT_LT(poseError(forward(left, chosen), target), 1e-6) << name << " sample " << n;
  }
  // With 1000 samples, a total above 1000 means that at least one pose had two or more solutions.
  EXPECT_GT(solutionsSeen, 1000) << name << ": other branches are found too";
}

TEST(IKLegSolver, SimulatedNaoSolutionsReproduceTheBodysFootPoses)
{
  SimulatedBody body;
  // The body is captured by reference because foot recomputes the model inside it on each call.
  const auto forward = [&](bool left, const double* q) { return body.foot(left, q); };
  checkRandomPoses<SimNaoLeftLegIK>("SimNao left", true, simnao::solveLeftLeg, forward);
  checkRandomPoses<SimNaoRightLegIK>("SimNao right", false, simnao::solveRightLeg, forward);
}

TEST(IKLegSolver, NaoV4SolutionsReproduceTheFootPoses)
{
  checkRandomPoses<NaoV4LeftLegIK>("NaoV4 left", true, naov4::solveLeftLeg, naoV4Foot);
  checkRandomPoses<NaoV4RightLegIK>("NaoV4 right", false, naov4::solveRightLeg, naoV4Foot);
}

TEST(IKLegSolver, UnreachablePosesHaveNoSolutionAndKeepTheStoredOne)
{
  SimNaoLeftLegIK sim;
  NaoV4RightLegIK v4;
  double lower[6], upper[6];
  toRadians(leftMin, lower);
  toRadians(leftMax, upper);
  sim.setJointLimits(lower, upper);
  toRadians(rightMin, lower);
  toRadians(rightMax, upper);
  v4.setJointLimits(lower, upper);

  ASSERT_TRUE(sim.solve(RotationMatrix(), Vector3<>(0.02, 0.055, -0.33)));
  // The hip is at z = -0.085, so the foot is 0.165 below it and the knee must bend by about 1.24
  // rad. The mirrored posture with +1.24 breaks the 1 degree maximum, which leaves the negative
  // one.
  ASSERT_TRUE(v4.solve(RotationMatrix(), Vector3<>(0.0, -0.05, -0.25)));
  const double simKnee = sim.getSolution(3);
  const double v4Knee = v4.getSolution(3);
  EXPECT_LT(simKnee, -0.1); // knees bent forward: negative on the body
  EXPECT_LT(v4Knee, -0.1);

  // Both targets are out of reach. For the V4 leg, 0.1 + 0.1029 = 0.2029 long, the first lies
  // 0.415 below the hip and the second 0.3 in front of it.
  for(const Vector3<>& far : {Vector3<>(0, 0.055, -0.5), Vector3<>(0.3, 0, -0.2)})
  {
    EXPECT_FALSE(sim.solve(RotationMatrix(), far));
    EXPECT_FALSE(v4.solve(RotationMatrix(), far));
    EXPECT_EQ(sim.getSolution(3), simKnee);
    EXPECT_EQ(v4.getSolution(3), v4Knee);
  }
}

TEST(IKLegSolver, PoseOutsideTheLimitsStoresTheLeastViolatingSolution)
{
  SimNaoLeftLegIK ik;
  double lower[6], upper[6];
  toRadians(leftMin, lower);
  toRadians(leftMax, upper);
  ik.setJointLimits(lower, upper);
  // Toes turned inward beyond what the yaw-pitch joint allows (its maximum is 1 degree).
  const Pose3D target(RotationMatrix::fromRollPitchYaw(0, 0, -0.4), Vector3<>(0.02, 0.06, -0.33));
  EXPECT_FALSE(ik.solve(target.rotation, target.translation));
  LegSolutions solutions;
  double p[3] = {target.translation.x, target.translation.y, target.translation.z};
  double r[9];
  for(int row = 0; row < 3; ++row)
    for(int c = 0; c < 3; ++c)
      r[3 * row + c] = target.rotation.c[c][row];
  // Calls the solver directly with the same pose, since the wrapper gives access to just the one
  // solution it stored.
  ASSERT_TRUE(simnao::solveLeftLeg(p, r, solutions));
  double least = 1e9;
  for(int s = 0; s < solutions.count; ++s)
  {
    double v = 0.;
    // Sums the violations of the six joints in radians. At most one of the two terms is above zero
    // per joint, as a value cannot be below the lower and above the upper limit at once.
    for(int i = 0; i < 6; ++i)
      v += std::max(0., lower[i] - solutions.values[s][i]) + std::max(0., solutions.values[s][i] - upper[i]);
    least = std::min(least, v);
  }
  double stored = 0.;
  for(int i = 0; i < 6; ++i)
    stored += std::max(0., lower[i] - ik.getSolution(i)) + std::max(0., ik.getSolution(i) - upper[i]);
  // Confirms that no solution is within the limits; otherwise the comparison below would say
  // nothing about the choice among violations.
  EXPECT_GT(least, 0.);
  EXPECT_DOUBLE_EQ(stored, least);
}
} // namespace
