#include "modules/motionlearn/MoLeFileReader.h"

MoLeFileReader::MoLeFileReader()
{
  // Read at init and while no motion is loaded
  config.declare("timestep");
  config.declare("file");
}

void MoLeFileReader::init() { timeStep = config.getInt("timestep", 20); }

void MoLeFileReader::update(MoLeAngleInput& input)
{
  if(!input.frames.empty())
    return;
  const std::string name = config.getString("file", "");
  if(!readMotionFile(name, timeStep, input.frames))
    log << "Could not open motion file!" << std::endl;
  // A retry starts the seed motion afresh instead of appending it again.
  input.seedFrames.clear();
  readMotionFile(name + ".seed", timeStep, input.seedFrames);
  input.fileName = name;
}

MAKE_MODULE(MoLeFileReader)
