// The field-feature self-localiser on a real walk: 1500 messages recorded from
// the simulation server, of a robot that walks about 21 m, replayed through
// the parser and the body model. The lines the server reports stand in for a
// camera program's line percept (the way LinePercept reaches the localiser in
// a real setup); the server's ground truth, cut out of each message before it
// is parsed, is what the estimate is compared with.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "FeatureTestInputs.h"
#include "framework/Module.h"
#include "math/Common.h"
#include "modules/body/representations/FKModel.h"
#include "modules/modeling/AugmentedSelfLocator2.h"
#include "modules/simulation/PolarBallPerceptConverter.h"
#include "modules/simulation/representations/ServerMessage.h"
#include "modules/simulation/representations/SimSparkLinePercept.h"
#include "support/ModuleHarness.h"
#include "support/ShippedFiles.h"
#include "support/TestPaths.h"

// Stands in for the server connection: one recorded message per cycle.
MODULE(RecordedServer)
  PROVIDES(ServerMessage)
END_MODULE

class RecordedServer : public RecordedServerBase
{
public:
  static std::vector<std::string> script;

  void update(ServerMessage& serverMessage) override
  {
    serverMessage.teamname = "Veltrunes";
    serverMessage.unum = 2;
    if(next < script.size())
      serverMessage.message = script[next++];
  }

private:
  std::size_t next = 0;
};
std::vector<std::string> RecordedServer::script;
MAKE_MODULE(RecordedServer)

// Stands in for the camera program: the simulator's seen field lines, turned
// from polar head coordinates into line percepts on the ground around the robot.
MODULE(SimulatedLineCamera)
  REQUIRES(SimSparkLinePercept)
  REQUIRES(FKModel)
  REQUIRES(TorsoPose)
  PROVIDES(LinePercept)
  PROVIDES(CameraMatrices)
  PROVIDES(InvalidLines)
END_MODULE

class SimulatedLineCamera : public SimulatedLineCameraBase
{
public:
  void update(LinePercept& percept) override
  {
    percept.lines.clear();
    percept.intersections.clear();
    percept.circle.found = false;
    if(!getFKModel()->bodyPartPoses)
      return;
    const Pose3D head = *getTorsoPose() * getFKModel()->bodyPartPoses[PolarBallPerceptConverter::headPart];
    std::vector<Segment> straight;
    std::vector<Vector2<>> chordEnds;
    for(const SimSparkLinePercept::Line& seen : getSimSparkLinePercept()->lines)
    {
      const Segment segment = onGround(head, seen);
      percept.lines.push_back(linePercept(segment));
      if((segment.b - segment.a).abs() < maxChordLength)
      {
        chordEnds.push_back(segment.a);
        chordEnds.push_back(segment.b);
      }
      else
        straight.push_back(segment);
    }
    addCrossings(straight, percept);
    findCircle(chordEnds, percept.circle);
  }
  void update(CameraMatrices&) override {}
  void update(InvalidLines&) override {}

private:
  // The server draws the centre circle (radius 2 m) as short chords; a field
  // line seen in full is longer, and one cut by the view is marked so.
  static constexpr double maxChordLength = 1.5;   // m
  static constexpr double viewEdge = 55.;         // degrees from the view's centre: cut by the view
  static constexpr double endTolerance = 0.25;    // m: a crossing this near a seen end is at that end
  static constexpr double minCrossingAngle = 1.2; // rad: lines meeting at a flatter angle do not cross

  struct Segment
  {
    Vector2<> a, b; // m, robot frame on the ground
    bool aCut = false, bCut = false;
  };

  static Vector3<> inHead(const PolarObservation& point)
  {
    const double h = fromDegrees(point.horizontalAngle);
    const double v = fromDegrees(point.verticalAngle);
    const double d = point.distance;
    return {d * std::cos(v) * std::cos(h), d * std::cos(v) * std::sin(h), d * std::sin(v)};
  }

  static bool cutByView(const PolarObservation& point)
  {
    return std::abs(point.horizontalAngle) > viewEdge || std::abs(point.verticalAngle) > viewEdge;
  }

  static Segment onGround(const Pose3D& head, const SimSparkLinePercept::Line& seen)
  {
    const Vector3<> a = head * inHead(seen.start);
    const Vector3<> b = head * inHead(seen.end);
    return {Vector2<>(a.x, a.y), Vector2<>(b.x, b.y), cutByView(seen.start), cutByView(seen.end)};
  }

  static Vector2<int> millimetres(const Vector2<>& p)
  {
    return Vector2<int>(static_cast<int>(p.x * 1000.), static_cast<int>(p.y * 1000.));
  }

  // The normal points away from the robot, so that d is never negative.
  static LinePercept::Line linePercept(const Segment& segment)
  {
    LinePercept::Line line;
    line.first = millimetres(segment.a);
    line.last = millimetres(segment.b);
    Vector2<> normal(-(segment.b.y - segment.a.y), segment.b.x - segment.a.x);
    if(normal.abs() > 0.)
      normal = normal / normal.abs();
    double d = normal * segment.a;
    if(d < 0.)
    {
      normal = normal * -1.;
      d = -d;
    }
    line.alpha = static_cast<float>(std::atan2(normal.y, normal.x));
    line.d = static_cast<float>(d * 1000.);
    return line;
  }

  // Where along the segment (m from a) the point lies: -1 beyond a seen end,
  // 0 at an end, 1 inside; 2 when it lies beyond an end the view cut off.
  static int placeOn(const Segment& s, double along)
  {
    const double length = (s.b - s.a).abs();
    if(along < -endTolerance)
      return s.aCut ? 2 : -1;
    if(along > length + endTolerance)
      return s.bCut ? 2 : -1;
    if((along <= endTolerance && !s.aCut) || (along >= length - endTolerance && !s.bCut))
      return 0;
    return along <= endTolerance || along >= length - endTolerance ? 2 : 1;
  }

  static void addCrossings(const std::vector<Segment>& lines, LinePercept& percept)
  {
    for(std::size_t i = 0; i < lines.size(); ++i)
      for(std::size_t j = i + 1; j < lines.size(); ++j)
      {
        const Segment& p = lines[i];
        const Segment& q = lines[j];
        const Vector2<> u = (p.b - p.a) / (p.b - p.a).abs();
        const Vector2<> v = (q.b - q.a) / (q.b - q.a).abs();
        const double cross = u.x * v.y - u.y * v.x;
        if(std::abs(std::asin(std::max(-1., std::min(1., cross)))) < minCrossingAngle)
          continue;
        const Vector2<> w = q.a - p.a;
        const double alongP = (w.x * v.y - w.y * v.x) / cross;
        const double alongQ = (w.x * u.y - w.y * u.x) / cross;
        const int onP = placeOn(p, alongP);
        const int onQ = placeOn(q, alongQ);
        if(onP < 0 || onQ < 0 || onP == 2 || onQ == 2)
          continue;
        LinePercept::Intersection crossing;
        crossing.pos = millimetres(p.a + u * alongP);
        crossing.typeInt = onP == 0 && onQ == 0 ? LinePercept::Intersection::L
                           : onP == 1 && onQ == 1 ? LinePercept::Intersection::X
                                                  : LinePercept::Intersection::T;
        crossing.dir1 = u;
        crossing.dir2 = v;
        percept.intersections.push_back(crossing);
      }
  }

  // Least-squares circle through the chords' ends (x^2 + y^2 + Dx + Ey + F = 0).
  static void findCircle(const std::vector<Vector2<>>& points, LinePercept::CircleSpot& circle)
  {
    if(points.size() < 6)
      return;
    double m[3][4] = {};
    for(const Vector2<>& p : points)
    {
      const double row[4] = {p.x, p.y, 1., -(p.x * p.x + p.y * p.y)};
      for(int r = 0; r < 3; ++r)
        for(int c = 0; c < 4; ++c)
          m[r][c] += row[r] * row[c];
    }
    for(int k = 0; k < 3; ++k)
    {
      if(std::abs(m[k][k]) < 1e-9)
        return;
      for(int r = 0; r < 3; ++r)
        if(r != k)
        {
          const double f = m[r][k] / m[k][k];
          for(int c = 0; c < 4; ++c)
            m[r][c] -= f * m[k][c];
        }
    }
    const Vector2<> centre(-m[0][3] / m[0][0] / 2., -m[1][3] / m[1][1] / 2.);
    const double f = m[2][3] / m[2][2];
    const double radius = std::sqrt(std::max(0., centre * centre - f));
    if(std::abs(radius - 2.) > 0.3) // the centre circle's radius
      return;
    circle.found = true;
    circle.pos = millimetres(centre);
  }
};
MAKE_MODULE(SimulatedLineCamera)

namespace
{
const char* const replayModules = "[main]\n"
                                  "RecordedServer ServerMessage\n"
                                  "Parser FrameInfo\n"
                                  "Parser PlayerInfo\n"
                                  "Parser Gamestate\n"
                                  "Parser SimSparkLinePercept\n"
                                  "Parser GoalPercept\n"
                                  "Parser SensorData\n"
                                  "Parser ForceData\n"
                                  "Parser FSRData\n"
                                  "Parser JointData\n"
                                  "MotionConfigLoader JointCalibration\n"
                                  "MotionConfigLoader RobotDimensions\n"
                                  "CognitionConfigLoader FieldDimensions\n"
                                  "RobotModelProvider FKModel\n"
                                  "TorsoAngleEstimator TorsoAngles\n"
                                  "TorsoAngleEstimator UprightVec\n"
                                  "GroundContactDetector GroundContactState\n"
                                  "TorsoPoseProvider TorsoPose\n"
                                  "TorsoPoseProvider Odometry\n"
                                  "FallDetector FallState\n"
                                  "SimulatedLineCamera LinePercept\n"
                                  "SimulatedLineCamera CameraMatrices\n"
                                  "SimulatedLineCamera InvalidLines\n"
                                  "AugmentedSelfLocator2 RobotPose\n"
                                  "AugmentedSelfLocator2 LocalRobotPose\n"
                                  "AugmentedSelfLocator2 RobotPoseMisc\n";

struct Recorded
{
  std::string message; // without the truth
  bool truthSeen = false;
  double x = 0.;       // m, the head in field coordinates of the left team
  double y = 0.;
  bool kickedOff = false; // the game has left BeforeKickOff
};

// The recording with the ground truth items taken out of each message.
std::vector<Recorded> recording()
{
  std::ifstream in(std::string(testsupport::sourceDir()) + "/tests/data/perceptions-walking-groundtruth.txt");
  const std::regex truth(R"( ?\((mypos|myorien|ballpos)[^()]*\))");
  const std::regex position(R"(\(mypos (\S+) (\S+) \S+\))");
  std::vector<Recorded> messages;
  std::string line;
  while(std::getline(in, line))
  {
    Recorded recorded;
    std::smatch match;
    if(std::regex_search(line, match, position))
    {
      recorded.truthSeen = true;
      recorded.x = std::stod(match[1]);
      recorded.y = std::stod(match[2]);
    }
    recorded.kickedOff = line.find("(pm BeforeKickOff)") == std::string::npos;
    recorded.message = std::regex_replace(line, truth, "");
    messages.push_back(recorded);
  }
  return messages;
}
} // namespace

TEST(LocaliserReplayTest, FollowsARealWalkWithinHalfAMetre)
{
  std::srand(1);
  srand48(1);
  const std::vector<Recorded> messages = recording();
  ASSERT_EQ(messages.size(), 1500u);
  RecordedServer::script.clear();
  for(const Recorded& recorded : messages)
    RecordedServer::script.push_back(recorded.message);

  testsupport::ModuleHarness harness(replayModules);
  ASSERT_TRUE(testsupport::copyShipped("config", harness.workDir()));
  harness.setDefaults<SideModel, PlayerRole, GoalieBallPos, LocalBallPos>();
  ASSERT_TRUE(harness.init());
  SideModel side;
  side.knownLocation = false;
  side.sideInt = 2;
  harness.set(side);
  PlayerRole role;
  role.roleInt = PlayerRole::striker;
  harness.set(role);

  // The robot is beamed to its kick-off place in the last moments before the
  // kick-off; the particles need a moment to follow it there.
  constexpr int settleMs = 2000;
  int kickOffMs = -1;
  double worst = 0.;
  double sum = 0.;
  int compared = 0;
  int lastOffMs = -1;
  double lastX = 0.;
  double lastY = 0.;
  double walked = 0.;
  for(const Recorded& recorded : messages)
  {
    harness.runCycles(1);
    if(!recorded.truthSeen || !recorded.kickedOff)
      continue;
    const int nowMs = harness.get<FrameInfo>()->timeMs;
    if(kickOffMs < 0)
      kickOffMs = nowMs;
    else
      walked += std::hypot(recorded.x - lastX, recorded.y - lastY);
    lastX = recorded.x;
    lastY = recorded.y;
    const Pose2D& estimate = harness.get<RobotPose>()->pose;
    const double error = std::hypot(estimate.translation.x - recorded.x, estimate.translation.y - recorded.y);
    if(error >= 0.5)
      lastOffMs = nowMs - kickOffMs;
    if(nowMs - kickOffMs < settleMs)
      continue;
    worst = std::max(worst, error);
    sum += error;
    ++compared;
  }
  ASSERT_GT(compared, 100);
  EXPECT_GT(walked, 15.) << "the recording walks about 21 m";
  EXPECT_LT(worst, 0.5) << "mean error " << sum / compared << " m over " << compared << " seen poses";
  std::printf("replay: worst %.3f m, mean %.3f m over %d poses, %.1f m walked, last off by 0.5 m %d ms after the kick-off\n",
              worst, sum / compared, compared, walked, lastOffMs);
}
