#include "modules/body/TorsoPoseProvider.h"

#include "math/Pose2D.h"
#include "math/RotationMatrix.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
  // Below this torso height (m) the robot is not standing on its feet, so the
  // foot-based odometry would be meaningless.
  constexpr double minOdometryHeight = 0.28;

  // Keys are cut to 30 characters: the configuration files of the robots hold
  // them in that form (nao3_odometry_factor_translati).
  constexpr std::size_t maxKeyLength = 30;
  void formatKey(char (&key)[maxKeyLength + 1], const char* format, int unum)
  {
    char full[64];
    const int length = std::snprintf(full, sizeof(full), format, unum);
    // The cut is wanted; a copy of the kept part says so to the compiler.
    const std::size_t kept = std::min(static_cast<std::size_t>(std::max(length, 0)), maxKeyLength);
    std::memcpy(key, full, kept);
    key[kept] = '\0';
  }

  template <class T> void publish(DebugModifyEntry* entry, T value)
  {
    // The access count tells the debug server that there is a new value to send.
    if(entry->watchCount.load(std::memory_order_relaxed) > 0)
    {
      applyDebugModify(*entry, value); // a copy: nothing is read back
      ++entry->accessCount;
    }
  }

  Pose3D translationPose(double x, double y)
  {
    return Pose3D(Vector3<>(x, y, 0.));
  }
}

TorsoPoseProvider::TorsoPoseProvider()
  : odometryOffsetWatch(registerDebugModify("module:TorsoPoseProvider:odometryOffset")),
    odoLWatch(registerDebugModify("odoL")),
    odoRWatch(registerDebugModify("odoR")),
    odoFWatch(registerDebugModify("odoF"))
{}

bool TorsoPoseProvider::leftFootSupports(const Vector3<>& qL, const Vector3<>& qR)
{
  // Used, so not ordered after its provider: whatever it holds when we run.
  const WalkingEngineOutput* walkingEngineOutput = getWalkingEngineOutput();
  // The walking engine knows the support foot while it walks; otherwise the lower foot carries the robot.
  if(walkingEngineOutput && walkingEngineOutput->active && walkingEngineOutput->positionInWalkCycle >= 0.f)
    return walkingEngineOutput->positionInWalkCycle >= 0.5f;
  return qR.z > qL.z;
}

void TorsoPoseProvider::execute()
{
  const TorsoAngles& angles = *getTorsoAngles();
  log << "torso angleX = " << angles.angleX << "  angleY = " << angles.angleY << std::endl;

  const FKModel& fk = *getFKModel();
  if(!fk.bodyPartPoses) // a copy from a process whose model was never set up
    return;

  if(!valid)
    torsoPose.translation.z = 0.;
  lastTorsoPose = torsoPose;
  const Pose3D& A = lastTorsoPose;

  Pose3D B;
  B.rotation.rotateY(angles.angleY).rotateX(angles.angleX);
  const Pose3D& leftFoot = fk.bodyPartPoses[leftFootPart];
  const Pose3D& rightFoot = fk.bodyPartPoses[rightFootPart];
  const Vector3<> qL = B.rotation * leftFoot.translation;
  const Vector3<> qR = B.rotation * rightFoot.translation;
  B.translation = Vector3<>(-(qL.x + qR.x) * 0.5, -(qL.y + qR.y) * 0.5, -std::min(qL.z, qR.z));
  torsoPose = B;

  const float yawL = static_cast<float>(leftFoot.inverse().rotation.getZAngle());
  const float yawR = static_cast<float>(rightFoot.inverse().rotation.getZAngle());

  const bool leftSupport = leftFootSupports(qL, qR);
  const double s = leftSupport ? 1. : -1.;
  const double sepX = qL.x - qR.x;
  const double sepY = qL.y - qR.y;

  if(!(A.translation.z == 0.)) // no previous pose without contact in the last cycle
  {
    // previous torso -> previous support foot -> turned with the foot -> current
    // midpoint -> current torso
    Pose3D C = A.inverse();
    C.concatenate(translationPose(s * lastFootSeparation.x / 2, s * lastFootSeparation.y * 0.5));
    const float yawChangeLeft = yawL - lastYawLeft;
    const float yawChangeRight = yawR - lastYawRight;
    C.rotation.rotateZ(leftSupport ? yawChangeLeft : yawChangeRight);
    publish(odoLWatch, yawChangeLeft * 50.f);
    publish(odoRWatch, yawChangeRight * 50.f);
    publish(odoFWatch, leftSupport ? 1 : 0);
    C.concatenate(translationPose(-s * sepX / 2, -s * sepY * 0.5));
    C.concatenate(B);
    torsoOffset = C;
  }

  lastYawLeft = yawL;
  lastYawRight = yawR;
  lastFootSeparation = Vector3<>(sepX, sepY, qL.z - qR.z);
  valid = getGroundContactState()->contact;
}

void TorsoPoseProvider::update(TorsoPose& pose)
{
  pose.rotation = torsoPose.rotation;
  pose.translation = torsoPose.translation;
  pose.valid = valid;
  pose.torsoOffset = torsoOffset;
}

void TorsoPoseProvider::update(Odometry& odometry)
{
  Pose2D step;
  if(lastTorsoPose.translation.z > minOdometryHeight && valid)
  {
    // The ground frame of this cycle in that of the previous one.
    const Pose3D D = lastTorsoPose * torsoOffset * torsoPose.inverse();
    step.translation = Vector2<>(D.translation.x, D.translation.y);
    step.rotation = D.rotation.getZAngle();
    if(const WalkCorrection* correction = getWalkCorrection())
      step.rotation -= correction->odometryRotationCorrection / 100.;
  }
  publish(odometryOffsetWatch, step);

  const int unum = getPlayerInfo()->unum;
  if(unum != keyUnum)
  {
    char key[maxKeyLength + 1];
    formatKey(key, "nao%d_odometry_factor_translation", unum);
    translationFactor = config.bindDouble(key, 1.);
    formatKey(key, "nao%d_odometry_factor_rotation", unum);
    rotationFactor = config.bindDouble(key, 1.);
    keyUnum = unum;
  }
  const double ft = translationFactor.get();
  const double fr = rotationFactor.get();

  const double a = odometry.pose.rotation;
  const double c = std::cos(a), sn = std::sin(a);
  odometry.pose.translation.x += ft * (step.translation.x * c - step.translation.y * sn);
  odometry.pose.translation.y += ft * (step.translation.x * sn + step.translation.y * c);
  odometry.pose.rotation = fr * step.rotation + a;
}

MAKE_MODULE(TorsoPoseProvider)
