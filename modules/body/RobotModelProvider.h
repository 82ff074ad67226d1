#pragma once

#include "framework/Module.h"
#include "tools/RobotModel/BodyPart.h"
#include "modules/body/representations/FKModel.h"
#include "modules/simulation/representations/JointData.h"
#include "modules/simulation/representations/SimsparkInfo.h"

struct RobotTypeBody;

MODULE(RobotModelProvider)
  REQUIRES(JointData)
  REQUIRES_IF_PROVIDED(SimsparkInfo)
  PROVIDES(FKModel)
END_MODULE

// Builds the kinematic tree of the simulated Nao (of its robot type) and recomputes
// the FKModel from the measured joint angles every cycle. The FKModel, and every
// model set up like it, shares the tree, which lives as long as this module.
class RobotModelProvider : public RobotModelProviderBase
{
public:
  ~RobotModelProvider() override;

  void init() override;
  void update(FKModel& fkModel) override;

private:
  void buildTree(const RobotTypeBody& body);

  bool setupDone = false;
  BodyPart* root = nullptr; // torso, owns the tree
  int numParts = 0;
  bool anchorAtJoint = false;
};
