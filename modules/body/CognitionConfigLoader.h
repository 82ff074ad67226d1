#pragma once

#include "framework/Module.h"
#include "modules/simulation/representations/SimsparkInfo.h"
#include "modules/body/ConfigFileWatch.h"
#include "modules/body/representations/CameraCalibration.h"
#include "modules/body/representations/CameraInfo.h"
#include "modules/body/representations/ColorConfiguration.h"
#include "modules/body/representations/FieldDimensions.h"
#include "modules/body/representations/OdometryCalibration.h"
#include "modules/motionlearn/representations/SkillKickParameters.h"
#include "modules/simulation/representations/PlayerInfo.h"

class SimsparkInfo;

MODULE(CognitionConfigLoader)
  REQUIRES(PlayerInfo)
  USES(SimsparkInfo)
  PROVIDES(FieldDimensions)
  PROVIDES(SkillKickParameters)
  PROVIDES(CameraInfo)
  PROVIDES(ColorConfiguration)
  PROVIDES(CameraCalibration)
  PROVIDES(OdometryCalibration)
END_MODULE

// Publishes the configuration that perception, localisation, behaviour and the
// skills need. Field dimensions, camera geometry (this module's own file) and
// colour classes are read once. The kick parameters are read once per robot
// type ("SkillKickParameters.<type>"). The per-robot camera and odometry
// calibrations ("..._nao<player number>") follow edits of their files while
// the program runs: each cycle looks at the file's metadata and parses it
// again only when it may have changed.
class CognitionConfigLoader : public CognitionConfigLoaderBase
{
public:
  void update(FieldDimensions& fieldDimensions) override;
  void update(SkillKickParameters& skillKickParameters) override;
  void update(CameraInfo& cameraInfo) override;
  void update(ColorConfiguration& colorConfiguration) override;
  void update(CameraCalibration& cameraCalibration) override;
  void update(OdometryCalibration& odometryCalibration) override;

  // Number of times each per-robot file was parsed; lets tests and
  // benchmarks see that an unchanged file is not parsed again.
  int getCalibrationReads() const { return calibrationReads; }

private:
  // A per-robot file: its configuration name follows the player number.
  struct RobotFile
  {
    const char* format;
    int unum = -1;
    char name[64] = {};
    ConfigFileWatch watch;

    explicit RobotFile(const char* format) : format(format) {}
    // Whether the file must be parsed now; on true, `before` is the signature to remember.
    bool mustRead(int playerNumber, ConfigFileWatch::Signature& before);
  };

  int robotType = -1; // robot type of the last kick parameter load

  RobotFile cameraFile{"CameraCalibration_nao%d"};
  RobotFile odometryFile{"OdometryCalibration_nao%d"};
  CameraCalibrationData camera;     // as last parsed
  double majorDirTransWeight = 0.;  // as last parsed
  int calibrationReads = 0;
};
