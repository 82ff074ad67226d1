#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "framework/JointValues.h"
#include "math/Pose2D.h"
#include "math/Vector3.h"
#include "modules/modeling/representations/OtherRobotsData.h"
#include "modules/simulation/PerceptionHandler.h"
#include "modules/simulation/representations/HearMessage.h"
#include "modules/simulation/representations/PolarObservation.h"
#include "modules/simulation/representations/RobotPartPercept.h"
#include "modules/simulation/representations/SimSparkLinePercept.h"

// The perception parser's working state: what the grammar actions of the
// current and earlier server messages have said. Values a message does not
// carry keep those of the last message that carried them; the lists of seen
// objects and heard messages hold only the current message's items (see
// startMessage).
//
// Lists are cleared without giving back their memory, and heard messages
// reuse their entries, so a message costs no allocation once the lists have
// reached their usual size.
class ParserState : public PerceptionHandler
{
public:
  // The eight flag and goal-post names of the field, the only seen objects
  // that are published.
  enum Landmark : int
  {
    F1R, F2R, F1L, F2L, G1R, G2R, G1L, G2L, numOfLandmarks
  };

  ParserState();

  // The per-message reset: empties the lists of the current message and
  // clears the ball-seen and foot-force flags.
  void startMessage();

  // Play-mode number of a text relative to the own side (unknownPlayMode for
  // texts the table lacks); the right-side table only when side is 1.
  int playModeOf(const char* text) const;

  // Grammar actions.
  void timeMsg(float now) override;
  void unumData(int number, const char* sideText) override;
  void timePlayMode(double t, const char* modeText) override;
  void hearMsg(const char* team, float t, float direction, const char* text, bool self) override;
  void gyroMsg(float x, float y, float z) override;
  void accMsg(float x, float y, float z) override;
  void hingeJoint(const char* name, float angle) override;
  void forceMsg(const char* name, float cx, float cy, float cz, float fx, float fy, float fz) override;
  void staticObj(const char* name, float distance, float horizontal, float vertical) override;
  void lineObj(float d1, float h1, float v1, float d2, float h2, float v2) override;
  void robotPart(int kind, float distance, float horizontal, float vertical) override;
  void playerObj(const char* team, float id) override;
  void ballObj(float distance, float horizontal, float vertical) override;
  void groundtruthBall(float x, float y, float z) override;
  void groundtruthMyself(float x, float y, float heading, float upX, float upY, float upZ, float height,
                         float forwardX, float forwardY, float forwardZ) override;
  void groundtruthPlayer(const char* team, float id, float x, float y, float heading) override;

  // Kept across messages.
  std::string ownTeamName;     // as sent in the init message
  double lastServerTime = 0.0; // s, the last "now" received
  double time = 0.0;           // s, accumulated while the server clock advances
  int messageCount = 0;
  int unum = 0;                // own player number
  int side = 0;                // 0 left, 1 right, 2 unknown
  double gameTime = 0.0;       // s
  std::string playModeText;    // looked up only when Gamestate is updated

  JointValues joints;          // rad in entries 0..21, the toes (if any) in 22 and 23
  Vector3<> acc;               // m/s^2, robot axes
  Vector3<> gyro;              // rad/s, robot axes
  Vector3<> contactLeft;       // m, as the server gives it
  Vector3<> vectorLeft;        // N
  Vector3<> contactRight;
  Vector3<> vectorRight;
  PolarObservation ball;       // the last ball report

  // Ground truth, server frame, m and rad; kept across messages.
  Pose2D groundtruthPose;      // own torso position and heading
  double groundtruthHeight = 0.0;
  Vector3<> groundtruthUp;     // torso up vector in the heading frame
  Vector3<> groundtruthForward; // torso forward vector in the heading frame
  Vector3<> groundtruthBallPosition;

  // Cleared for every message.
  bool updatedLeft = false;
  bool updatedRight = false;
  bool ballSeen = false;
  bool landmarkSeen[numOfLandmarks] = {};
  PolarObservation landmarks[numOfLandmarks];
  std::vector<SimSparkLinePercept::Line> lines;
  std::vector<HearMessage::Message> heardMessages; // the first heardCount entries are this message's
  std::size_t heardCount = 0;
  std::vector<RobotPartPercept::Part> teammateParts;
  std::vector<RobotPartPercept::Part> opponentParts;
  std::vector<RobotPartPercept::Part> pendingParts; // parts of the robot whose playerObj comes next
  std::vector<OtherRobotsData::Robot> groundtruthTeammates; // without this robot
  std::vector<OtherRobotsData::Robot> groundtruthOpponents;
  bool groundtruthValid = false; // this message carried a ground-truth item

protected:
  // Called by unumData once the player number and side are stored.
  virtual void playerNumberReceived(int /*number*/) {}

private:
  using NameTable = std::map<std::string, int, std::less<>>;
  NameTable jointIds;       // perceptor name -> JointId
  NameTable playModesLeft;  // play-mode text -> PlayMode, own side left (or unknown)
  NameTable playModesRight; // play-mode text -> PlayMode, own side right
};
