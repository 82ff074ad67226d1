/*
 * Plays kicks that are laid over the walking stance as offsets. Kick types count from 1 and come
 * in pairs that share one description: the odd type plays it as written, the even type mirrored to
 * the other side. startKick() selects a description and feeds it the ball and target,
 * addToStance() adds its current values to a stance, and advance() moves its time on until it
 * ends. The pointer kick is null whenever nothing is playing, and the playing methods then do
 * nothing. Queries by kick type work without a running kick.
 */
#include "modules/motion/QuenmarWalkingEngine/KickPlayer.h"

#include <cmath>
#include <cstdio>

#include "math/Pose3D.h"
#include "math/RotationMatrix.h"
#include "modules/motion/QuenmarWalkingEngine/WalkingEngineAssert.h"
#include "framework/Logging.h"

namespace
{
// A head angle that is not requested.
constexpr float noHeadRequest = 1000.f;

// Type 1 gives 0 and is not mirrored, type 2 gives 1 and is. For type 0 the remainder is -1, so no
// kick also counts as not mirrored.
bool isMirrored(int k)
{
  return (k - 1) % 2 == 1;
}
} // namespace

void KickPlayer::loadKicks()
{
  // kick points into the kicks array, so playback is dropped before the descriptions are loaded
  // anew.
  kick = nullptr;
  for(int i = 0; i < numOfKicks; ++i)
  {
    char path[32];
    std::snprintf(path, sizeof(path), "Kicks/walkkick%d.cfg", 2 * i + 1);
    kicks[i].loadDescription(path);
    if(!kicks[i].hasPhases())
    {
      logging::info("%s: no kick description, kick types %d and %d are treated as no kick\n", path, 2 * i + 1,
                  2 * i + 2);
    }
  }
}

// Types 1 and 2 map to entry 0, types 3 and 4 to entry 1. Null stands for a type out of range as
// well as for a description without phases, so callers need only one test.
const WalkingEngineKick* KickPlayer::description(int k) const
{
  if(k < 1 || k > 2 * numOfKicks)
    return nullptr;
  const WalkingEngineKick& candidate = kicks[(k - 1) / 2];
  return candidate.hasPhases() ? &candidate : nullptr;
}

int KickPlayer::usableKickType(int k) const
{
  return description(k) ? k : 0;
}

bool KickPlayer::isStandingKick(int k) const
{
  const WalkingEngineKick* selected = description(k);
  return selected && selected->standingKick;
}

// The outputs are zeroed first, so an unusable type yields no step. Mirroring flips the sideways
// part and the rotation but keeps x: y = 20 for type 1 becomes -20 for type 2.
void KickPlayer::evaluatePreStepSize(int k, float& rotation, Vector3<>& translation) const
{
  rotation = 0.f;
  translation = Vector3<>();
  if(const WalkingEngineKick* selected = description(k))
    selected->evaluatePreStepSize(rotation, translation);
  if(isMirrored(k))
  {
    translation.y = -translation.y;
    rotation = -rotation;
  }
}

void KickPlayer::evaluateStepSize(int k, float& rotation, Vector3<>& translation) const
{
  rotation = 0.f;
  translation = Vector3<>();
  if(const WalkingEngineKick* selected = description(k))
    selected->evaluateStepSize(rotation, translation);
  if(isMirrored(k))
  {
    translation.y = -translation.y;
    rotation = -rotation;
  }
}

float KickPlayer::evaluateDuration(int k) const
{
  const WalkingEngineKick* selected = description(k);
  return selected ? selected->evaluateDuration() : 0.f;
}

// The value needs no mirroring because x is the same for both sides.
float KickPlayer::evaluateRefX(int k, float defaultValue) const
{
  const WalkingEngineKick* selected = description(k);
  return selected ? selected->evaluateRefX(defaultValue) : defaultValue;
}

// Needs a non-null kick and an up-to-date mirrored flag. Ball and target are flipped to the side
// the description is written for, so one set of formulas serves both types; addToStance() flips
// the results back.
void KickPlayer::setParameters(const Vector2<>& ballPosition, const Vector2<>& target)
{
  if(mirrored)
    kick->setFormulaParameters(Vector2<>(ballPosition.x, -ballPosition.y), Vector2<>(target.x, -target.y));
  else
    kick->setFormulaParameters(ballPosition, target);
}

void KickPlayer::startKick(int k, const Vector2<>& ballPosition, const Vector2<>& target)
{
  WALKING_ENGINE_ASSERT(!kick);
  WalkingEngineKick* selected = description(k);
  if(!selected)
  {
    kick = nullptr;
    return;
  }
  // mirrored and kick are set before setParameters(), which reads both, and the parameters are in
  // place before playback starts.
  kickType = k;
  mirrored = isMirrored(k);
  kick = selected;
  setParameters(ballPosition, target);
  kick->startPlayback();
}

// Lets a running kick follow a ball or target that moves after the start.
void KickPlayer::refreshParameters(const Vector2<>& ballPosition, const Vector2<>& target)
{
  if(kick)
    setParameters(ballPosition, target);
}

void KickPlayer::addToStance(TargetStance& stance)
{
  if(!kick)
    return;
  float v[WalkingEngineKick::numOfTracks];
  for(int i = 0; i < WalkingEngineKick::numOfTracks; ++i)
  {
    v[i] = kick->getValue(i, 0.f);
    // A formula may divide by zero; the stance must stay finite.
    if(!std::isfinite(v[i]))
      v[i] = 0.f;
  }

  // Reflecting left and right reverses sideways movement, rotation about x and z, and head pan.
  // Movement along x and z, rotation about y and head tilt stay as they are.
  if(mirrored)
  {
    v[WalkingEngineKick::kickFootY] = -v[WalkingEngineKick::kickFootY];
    v[WalkingEngineKick::kickFootRotationX] = -v[WalkingEngineKick::kickFootRotationX];
    v[WalkingEngineKick::kickFootRotationZ] = -v[WalkingEngineKick::kickFootRotationZ];
    v[WalkingEngineKick::headPan] = -v[WalkingEngineKick::headPan];
  }

  // The kicking foot moves in its own frame.
  const Pose3D offset(RotationMatrix::fromRotationVector(Vector3<>(v[WalkingEngineKick::kickFootRotationX],
                                                                   v[WalkingEngineKick::kickFootRotationY],
                                                                   v[WalkingEngineKick::kickFootRotationZ])),
                      Vector3<>(v[WalkingEngineKick::kickFootX], v[WalkingEngineKick::kickFootY],
                                v[WalkingEngineKick::kickFootZ]));
  (mirrored ? stance.rightFootPose : stance.leftFootPose).concatenate(offset);

  float* const headAngles = stance.headJointAngles;
  // An offset added to the marker would make it differ from noHeadRequest and so look like a real
  // angle.
  if(headAngles[0] != noHeadRequest)
    headAngles[0] += v[WalkingEngineKick::headPan];
  if(headAngles[1] != noHeadRequest)
    headAngles[1] += v[WalkingEngineKick::headTilt];

  // The arms are mirrored by swapping sides, with the values themselves unchanged. The loop relies
  // on the four tracks of each arm being numbered consecutively.
  float* const leftArm = mirrored ? stance.rightArmJointAngles : stance.leftArmJointAngles;
  float* const rightArm = mirrored ? stance.leftArmJointAngles : stance.rightArmJointAngles;
  for(int j = 0; j < 4; ++j)
  {
    leftArm[j] += v[WalkingEngineKick::leftArm1 + j];
    rightArm[j] += v[WalkingEngineKick::rightArm1 + j];
  }
}

// Once the description reports its end, kick is cleared. Later stances then get no offset, and
// startKick() may be called again without tripping its assertion.
void KickPlayer::advance(float dt)
{
  if(kick && !kick->advanceTime(dt))
    kick = nullptr;
}
