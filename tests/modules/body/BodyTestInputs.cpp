/*
 * Copies one shared record of test values into the representations that the body modules read. A
 * test fills the record through inputs() and runs cycles; each update then hands over its part of
 * it. Two things outlast a cycle here: the frame number, which counts up, and the body part tree,
 * which is built once.
 */
#include "BodyTestInputs.h"

#include "tools/RobotModel/BodyPart.h"

namespace bodytest
{
Inputs& inputs()
{
  // Created on first use and shared by the whole process, so values stay set from one test to the
  // next until the record is reset.
  static Inputs theInputs;
  return theInputs;
}

std::string processConfig(std::initializer_list<const char*> lines)
{
  // For example, {"A X", "B Y"} gives "[main]\nA X\nB Y\n".
  std::string text = "[main]\n";
  for(const char* line : lines)
    text += std::string(line) + "\n";
  return text;
}
}

using bodytest::inputs;

BodyTestInputs::~BodyTestInputs()
{
  // Still null if no FKModel update ever ran, and deleting null does nothing.
  delete tree;
}

void BodyTestInputs::update(FrameInfo& frameInfo)
{
  frameInfo.timeMs = inputs().timeMs;
  // The decimal point keeps the fraction: 20 ms becomes 0.02, where integer division would give 0.
  frameInfo.time = inputs().timeMs / 1000.;
  // Counts updates, not time, so it advances even if a test leaves timeMs alone.
  ++frameInfo.frameNumber;
}

void BodyTestInputs::update(PlayerInfo& playerInfo)
{
  playerInfo.isValid = true;
  playerInfo.unum = inputs().unum;
}

void BodyTestInputs::update(SimsparkInfo& simsparkInfo)
{
  simsparkInfo.robotType = inputs().robotType;
}

void BodyTestInputs::update(JointData& jointData)
{
  jointData.joints = inputs().joints;
}

void BodyTestInputs::update(SensorData& sensorData)
{
  sensorData.acc = inputs().acc;
  sensorData.gyro = inputs().gyro;
}

void BodyTestInputs::update(FSRData& fsr)
{
  const float* l = inputs().fsrLeft;
  const float* r = inputs().fsrRight;
  fsr.LFL = l[0], fsr.LFR = l[1], fsr.LBL = l[2], fsr.LBR = l[3];
  fsr.RFL = r[0], fsr.RFR = r[1], fsr.RBL = r[2], fsr.RBR = r[3];
}

void BodyTestInputs::update(TorsoAngles& torsoAngles)
{
  torsoAngles.angleX = inputs().angleX;
  torsoAngles.angleY = inputs().angleY;
  torsoAngles.calibrated = true;
}

void BodyTestInputs::update(GroundContactState& groundContactState)
{
  groundContactState.contact = inputs().contact;
}

void BodyTestInputs::update(TorsoPose& torsoPose)
{
  torsoPose.translation = inputs().torsoTranslation;
  torsoPose.valid = inputs().torsoPoseValid;
}

void BodyTestInputs::update(FKModel& fkModel)
{
  // The tree is built and handed over in the first update alone; later updates just refresh the
  // poses.
  if(!tree)
  {
    tree = new BodyPart(-1, "torso", nullptr, Vector3<>(), Vector3<>(), 1., 0, 0, 0, Vector3<>(), 0);
    BodyPart* parent = tree;
    // Each new part becomes the parent of the next, a plain chain. The torso plus these 22 make
    // the 23 passed to setup.
    for(int i = 0; i < 22; ++i)
      parent = new BodyPart(i, "part", parent, Vector3<>(), Vector3<>(), 1., 0, 0, 0, Vector3<>(0, 0, 1), 0);
    fkModel.setup(tree, 23, false);
  }
  // Written after setup and in every update, so changes to the record reach the model in the next
  // cycle. The other poses are not set here.
  fkModel.bodyPartPoses[2] = inputs().head;
  fkModel.bodyPartPoses[16] = inputs().leftFoot;
  fkModel.bodyPartPoses[22] = inputs().rightFoot;
}

void BodyTestInputs::update(WalkingEngineOutput& walkingEngineOutput)
{
  walkingEngineOutput.active = inputs().walkActive;
  walkingEngineOutput.positionInWalkCycle = inputs().positionInWalkCycle;
}

void BodyTestInputs::update(WalkCorrection& walkCorrection)
{
  walkCorrection.odometryRotationCorrection = inputs().odometryRotationCorrection;
}

void BodyTestInputs::update(JointCalibration& jointCalibration)
{
  jointCalibration.loaded = true;
  for(JointCalibration::Joint& joint : jointCalibration.joints)
    joint.factor = inputs().calibrationFactor;
}

MAKE_MODULE(BodyTestInputs)
