#pragma once

// Parts of module configurations that many end-to-end tests share, as lines
// "Module Representation\n" in the order the agent's configuration has them.

#include <string>
#include <vector>

namespace testsupport
{
/** A module configuration of the one process "main" with these lines. */
inline std::string mainProcessConfig(const std::vector<std::string>& lines)
{
  std::string text = "[main]\n";
  for(const std::string& line : lines)
    text += line + "\n";
  return text;
}

/** The connection to the simulation server. */
inline const std::string serverConnectionModules = "SimSparkConnection ServerMessage\n"
                                                   "SimSparkConnection SimsparkInfo\n";

/** Every output of the perception parser except the ground truth. */
inline const std::string parserModules = "Parser FrameInfo\n"
                                         "Parser PlayerInfo\n"
                                         "Parser Gamestate\n"
                                         "Parser SimSparkLinePercept\n"
                                         "Parser BallPerceptPolar\n"
                                         "Parser FlagPercept\n"
                                         "Parser GoalPercept\n"
                                         "Parser RobotPartPercept\n"
                                         "Parser SensorData\n"
                                         "Parser ForceData\n"
                                         "Parser FSRData\n"
                                         "Parser HearMessage\n"
                                         "Parser JointData\n";

/** The connection and what motion control needs of the parser: the time, the player and the joint angles. */
inline const std::string jointPerceptionModules = serverConnectionModules + "Parser FrameInfo\n"
                                                                            "Parser PlayerInfo\n"
                                                                            "Parser JointData\n";

/** The body model the world model reads. */
inline const std::string bodyModelModules = "RobotModelProvider FKModel\n"
                                            "TorsoAngleEstimator TorsoAngles\n"
                                            "TorsoAngleEstimator UprightVec\n"
                                            "GroundContactDetector GroundContactState\n"
                                            "TorsoPoseProvider TorsoPose\n"
                                            "TorsoPoseProvider Odometry\n";

/** The motions the selector chooses from, with the stand-in for the walking engine. */
inline const std::string motionModules = "WalkingEngineStandIn WalkingEngineOutput\n"
                                         "MotionSelector MotionSelection\n"
                                         "SpecialActions SpecialActionsOutput\n"
                                         "DeadMotion DeadMotionOutput\n"
                                         "KickMotion KickMotionOutput\n";

/** Team communication up to belief sharing: the heard messages, their channels and the teammates' reports. */
inline const std::string teamComReceiveModules = "TeamComRecv TeamComInfo\n"
                                                 "TeamComRecv TeamComDataIn\n"
                                                 "TeamComDemux TC_BeliefShareIn\n"
                                                 "TeamComDemux TC_FormationIn\n"
                                                 "BeliefShare TC_BeliefShareOut\n"
                                                 "BeliefShare TeamRobotPose\n"
                                                 "BeliefShare TeamBallPos\n"
                                                 "BeliefShare TeamOtherRobots\n"
                                                 "BeliefShare GoalieBallPos\n"
                                                 "BeliefShare ReceivedBallPos\n";

/** The rest of team communication: the outgoing chunks, the combined beliefs and the say message. */
inline const std::string teamComSendModules = "TeamComMux TeamComDataOut\n"
                                              "BeliefCombinator RobotPose\n"
                                              "BeliefCombinator BallPos\n"
                                              "BeliefCombinator OtherRobots\n"
                                              "TeamComSend SayMessage\n";

/** Motion combination, joint speed control and the effector writer. */
inline const std::string effectorModules = "MotionCombinator JointRequest\n"
                                           "JointPDControl JointRequestWithSpeeds\n"
                                           "SimSparkSend\n";
} // namespace testsupport
