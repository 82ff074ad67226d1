/*
 * Fills six configuration representations, with different rules for when a file is read again.
 * Field dimensions, camera geometry and colour classes carry a loaded flag in the representation
 * itself, so once it is set an update returns at once. Kick parameters are loaded again when the
 * robot type differs from the one remembered here. The two per-robot calibrations go through
 * RobotFile, which follows the player number and the file's metadata; their parsed values stay in
 * members and are copied out on every call, whether or not the file was read.
 */
#include "modules/body/CognitionConfigLoader.h"

#include <cstdio>

#include "framework/Config.h"
#include "modules/body/ConfigNumbers.h"

namespace
{
// Indexed by colour class, in the same order as the rows of colorDefaults. A name is the first
// part of a key: class 1 and byte 4 give "ball.threshold.cb", whose default is 40.
const char* const colorClassNames[ColorConfiguration::numOfColorClasses] = {"undefined", "ball", "field", "goal",
                                                                            "line",      "blue", "red"};

// Default centre (y, cb, cr) and threshold (y, cb, cr) of each colour class.
const int colorDefaults[ColorConfiguration::numOfColorClasses][6] = {
  {125, 126, 126, 0, 0, 0},   {151, 64, 198, 60, 40, 40}, {86, 90, 80, 48, 32, 32},    {160, 36, 138, 48, 32, 32},
  {214, 124, 124, 48, 32, 32}, {99, 161, 127, 48, 32, 32}, {170, 111, 170, 48, 32, 32}};
} // namespace

// Points the watch at the file of the given player, then compares its present metadata with what
// was remembered. After parsing, the caller has to hand `before` to watch.remember(); until it
// does, a new or changed file is reported again on the next call.
bool CognitionConfigLoader::RobotFile::mustRead(int playerNumber, ConfigFileWatch::Signature& before)
{
  // The name is rebuilt only when the number changes. setConfigName() also forgets the remembered
  // signature, so a new number leads to a read whatever the metadata of its file.
  if(playerNumber != unum)
  {
    unum = playerNumber;
    std::snprintf(name, sizeof(name), format, playerNumber);
    watch.setConfigName(name);
  }
  before = watch.check();
  return watch.mayHaveChanged(before);
}

void CognitionConfigLoader::update(FieldDimensions& fieldDimensions)
{
  if(fieldDimensions.loaded)
    return;
  Config file("FieldDimensions");
  FieldDimensions& f = fieldDimensions;
  // A missing key yields -1, and the derived values follow from it: without fieldLength,
  // halfFieldLength becomes -0.5.
  const auto get = [&file](const char* key) { return narrowToFloat(file.getDouble(key, -1.)); };
  f.fieldLength = get("fieldLength");
  f.halfFieldLength = f.fieldLength * 0.5f;
  f.fieldWidth = get("fieldWidth");
  f.halfFieldWidth = f.fieldWidth * 0.5f;
  f.borderStripWidth = get("borderStripWidth");
  // The strip lies on both sides, so it counts twice: a length of 9 with a strip of 0.7 gives
  // 10.4, and a half length of 5.2.
  f.fieldLengthWithBorder = f.fieldLength + 2.f * f.borderStripWidth;
  f.halfFieldLengthWithBorder = f.fieldLengthWithBorder * 0.5f;
  f.fieldWidthWithBorder = 2.f * f.borderStripWidth + f.fieldWidth;
  f.halfFieldWidthWithBorder = f.fieldWidthWithBorder * 0.5f;
  f.goalWidth = get("goalWidth");
  f.halfGoalWidth = f.goalWidth * 0.5f;
  f.goalDepth = get("goalDepth");
  f.goalHeight = get("goalHeight");
  f.goalPostRadius = get("goalPostRadius");
  f.lineWidth = get("lineWidth");
  f.penaltyAreaWidth = get("penaltyAreaWidth");
  f.halfPenaltyAreaWidth = f.penaltyAreaWidth * 0.5f;
  f.penaltyAreaDepth = get("penaltyAreaDepth");
  f.centerCircleRadius = get("centerCircleRadius");
  f.ballRadius = get("ballRadius");
  f.penaltyMarkSize = get("penaltyMarkSize");
  f.penaltyMarkDistance = get("penaltyMarkDistance");
  f.freeKickDistance = get("simspark.freeKickDistance");
  f.freeKickMoveDist = get("simspark.freeKickMoveDist");
  f.goalKickDistance = get("simspark.goalKickDistance");
  f.loaded = true;
}

void CognitionConfigLoader::update(SkillKickParameters& skillKickParameters)
{
  // Used, not required: the robot type only selects the file, so the loader
  // does not wait for the server connection.
  const SimsparkInfo* simsparkInfo = getSimsparkInfo();
  // Without a SimsparkInfo, valid parameters stay whatever type they were read for. With one, a
  // type other than the remembered one causes a load; robotType starts at -1, so parameters first
  // read from the file without a suffix are replaced once a real type is known. While valid is
  // false, each call loads again.
  if(skillKickParameters.valid && (!simsparkInfo || simsparkInfo->robotType == robotType))
    return;

  char name[80] = "SkillKickParameters";
  if(simsparkInfo)
  {
    // Remembered so that the same type does not cause another load in the next cycle. Type 3
    // selects "SkillKickParameters.3".
    robotType = simsparkInfo->robotType;
    std::snprintf(name, sizeof(name), "SkillKickParameters.%d", robotType);
  }
  // Not cleared first: kicks the new file does not enable keep their parameters.
  Config file(name);
  skillKickParameters.load(file);
}

void CognitionConfigLoader::update(CameraInfo& cameraInfo)
{
  if(cameraInfo.loaded)
    return;
  cameraInfo.loaded = true;
  cameraInfo.dfov = config.getDouble("dfov", 1.267109036947883);                 // 72.6 deg
  cameraInfo.hfov = config.getDouble("hfov", 1.0629055144645465);                // 60.9 deg
  cameraInfo.vfov = config.getDouble("vfov", 0.8307767239493008);                // 47.6 deg
  cameraInfo.focalLength = config.getDouble("focalLength", 272.1);               // pixels
  cameraInfo.upperCameraAngleY = config.getDouble("upperCameraAngleY", 0.020943951023931952); // 1.2 deg
  cameraInfo.lowerCameraAngleY = config.getDouble("lowerCameraAngleY", 0.6928957130417489);   // 39.7 deg
  cameraInfo.principalPointX = config.getDouble("principalPointX", 320.);
  cameraInfo.principalPointY = config.getDouble("principalPointY", 240.);
  // The image size is read as a double and loses its fraction: 640.9 becomes 640.
  cameraInfo.imageWidth = truncateToInt(config.getDouble("imageWidth", 640.));
  cameraInfo.imageHeight = truncateToInt(config.getDouble("imageHeight", 480.));
}

void CognitionConfigLoader::update(ColorConfiguration& colorConfiguration)
{
  if(colorConfiguration.loaded)
    return;
  Config file("ColorConfiguration");
  const char* const byteNames[6] = {"color.y", "color.cb", "color.cr", "threshold.y", "threshold.cb", "threshold.cr"};
  for(int c = 0; c < ColorConfiguration::numOfColorClasses; ++c)
  {
    ColorConfiguration::ColorClassRange& range = colorConfiguration.colors[c];
    // The index b ties this array to byteNames and to the columns of colorDefaults, so the order
    // of all three has to change together.
    unsigned char* const bytes[6] = {&range.color.y,     &range.color.cb,     &range.color.cr,
                                     &range.threshold.y, &range.threshold.cb, &range.threshold.cr};
    for(int b = 0; b < 6; ++b)
    {
      char key[48];
      // The longest key, "undefined.threshold.cb", has 22 characters and fits the buffer.
      std::snprintf(key, sizeof(key), "%s.%s", colorClassNames[c], byteNames[b]);
      // The low byte: 300 is stored as 44.
      *bytes[b] = static_cast<unsigned char>(file.getInt(key, colorDefaults[c][b]));
    }
  }
  colorConfiguration.loaded = true;
}

void CognitionConfigLoader::update(CameraCalibration& cameraCalibration)
{
  ConfigFileWatch::Signature before;
  if(cameraFile.mustRead(getPlayerInfo()->unum, before))
  {
    {
      Config file(cameraFile.name);
      camera.cameraTiltCorrection = narrowToFloat(file.getDouble("cameraTiltCorrection", 0.));
      camera.cameraRollCorrection = narrowToFloat(file.getDouble("cameraRollCorrection", 0.));
      camera.bodyTiltCorrection = narrowToFloat(file.getDouble("bodyTiltCorrection", 0.));
      camera.bodyRollCorrection = narrowToFloat(file.getDouble("bodyRollCorrection", 0.));
      camera.upper2lowerRotation.x = file.getDouble("upper2lowerRotation.x", 0.);
      camera.upper2lowerRotation.y = file.getDouble("upper2lowerRotation.y", 0.);
      camera.upper2lowerRotation.z = file.getDouble("upper2lowerRotation.z", 0.);
    } // writes missing keys back
    // `before` is older than the write-back at the end of the block. If that write changed the
    // file, the next cycle parses it again, and goes on doing so until the modification time is
    // old enough to count as settled.
    cameraFile.watch.remember(before);
    ++calibrationReads;
  }
  // Assigns only the base class part that holds the calibration data. It runs in every cycle, so
  // the representation gets the last parsed values even when the file was left alone.
  static_cast<CameraCalibrationData&>(cameraCalibration) = camera;
}

void CognitionConfigLoader::update(OdometryCalibration& odometryCalibration)
{
  ConfigFileWatch::Signature before;
  // Same sequence as for the camera calibration but with a watch of its own, so an edit of one
  // file does not cause the other to be parsed.
  if(odometryFile.mustRead(getPlayerInfo()->unum, before))
  {
    {
      Config file(odometryFile.name);
      majorDirTransWeight = file.getDouble("majorDirTransWeight", 0.);
    }
    odometryFile.watch.remember(before);
    ++calibrationReads;
  }
  odometryCalibration.majorDirTransWeight = majorDirTransWeight;
}

MAKE_MODULE(CognitionConfigLoader)
