/*
 * Gives the motion learning tests their starting inputs and the text of the motion files they
 * replay. The defaults go only into representations the test has chosen to feed, so one function
 * serves tests with different inputs, and a test changes single values afterwards. The text
 * builder needs no harness; its result still has to be written to a file.
 */
#include "MotionLearnFeeds.h"

#include <cstdio>

namespace motionlearntest
{
void fillDefaults(ModuleHarness& harness)
{
  if(SimsparkInfo* info = harness.fedIfSet<SimsparkInfo>())
    info->messageCounter = 1000;
  if(Gamestate* gamestate = harness.fedIfSet<Gamestate>())
    gamestate->playmodeInt = playOn;
  if(PlayerInfo* player = harness.fedIfSet<PlayerInfo>())
    player->unum = 1;
  if(Groundtruth* groundtruth = harness.fedIfSet<Groundtruth>())
  {
    groundtruth->valid = true;
    groundtruth->height = 0.5;
    groundtruth->uprightVec = Vector3<>(0.0, 0.0, 1.0);
  }
  if(MotionRequest* request = harness.fedIfSet<MotionRequest>())
    request->motion = MotionId::STAND;
  if(FieldDimensions* field = harness.fedIfSet<FieldDimensions>())
    field->fieldLength = 30.f;
  if(SkillKickParameters* kicks = harness.fedIfSet<SkillKickParameters>())
  {
    kicks->valid = true;
    kicks->kicks[MotionId::KICK_RIGHT].angle = 0.0;
  }
  // -1 rad marks the dead motion's joints, so a test can tell from a joint request whether it came
  // from there or from the replay.
  if(DeadMotionOutput* dead = harness.fedIfSet<DeadMotionOutput>())
    for(int j = 0; j < 22; ++j)
      dead->joints[j].angle = -1.f;
  if(MoLeState* trial = harness.fedIfSet<MoLeState>())
    trial->extraFrames = 50;
}

void setGroundtruthBall(ModuleHarness& harness, const Vector3<>& ball)
{
  Groundtruth& groundtruth = harness.fed<Groundtruth>();
  // The flat and the spatial ball are set together so that they agree; the flat one drops the
  // height.
  groundtruth.ball = Vector2<>(ball.x, ball.y);
  groundtruth.ball3D = ball;
}

std::string motionText(int frames, double (*degrees)(int frame, int joint), const std::string& tail)
{
  std::string text;
  char number[32];
  for(int i = 0; i < frames; ++i)
  {
    // The first line gets a duration as well, but the reader ignores it: 10 frames span 9 * 20 =
    // 180 ms.
    text += "20";
    for(int j = 0; j < 22; ++j)
    {
      std::snprintf(number, sizeof(number), " %.6f", degrees(i, j));
      text += number;
    }
    text += " " + tail + "\n";
  }
  return text;
}
} // namespace motionlearntest
