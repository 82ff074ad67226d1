#include "modules/motion/SpecialAction.h"

#include "framework/Controller.h"

#include <cstdio>

#include "modules/motion/SpecialActionScanner.h"
#include "SpecialActionGrammar.hpp"
#include "framework/Logging.h"

SpecialAction::SpecialAction(const std::string& path)
{
  std::FILE* file = std::fopen(Controller::filePath(path).c_str(), "r");
  if(!file)
    return; // a missing file is an empty action; the caller decides what that means

  void* scanner = actScannerCreate(file);
  if(!scanner)
    logging::info("Could not read %s: out of memory\n", path.c_str());
  else
  {
    try
    {
      actparse(*this, scanner); // a syntax error is printed by the parser; what was complete stays
    }
    catch(const SpecialActionReadError& error)
    {
      // Half a file would be played as if it were the whole motion.
      logging::info("Could not read %s: %s\n", path.c_str(), error.what());
      states.clear();
    }
    actScannerDestroy(scanner);
  }
  std::fclose(file);
}

SpecialActionState& SpecialAction::getNextState()
{
  const std::uint32_t n = static_cast<std::uint32_t>(states.size());
  if(n == 0)
  {
    logging::info(finished ? "Action finished, you must reset first!\n" : "No state available for this action!\n");
    return noState;
  }

  // Every pass without `finished` moves the index forward, so the walk sets
  // `finished` within n + 1 passes; once it is set, the next pass returns.
  for(;;)
  {
    const std::uint32_t i = currentIndex;
    if(i >= n && (i > n || finished))
    {
      // Out of range (only reachable by misuse): stay in range, change nothing.
      logging::info(finished ? "Action finished, you must reset first!\n" : "No state available for this action!\n");
      return states[n - 1];
    }

    if(finished)
    {
      logging::info("Action finished, you must reset first!\n");
      // The index does not move any more: passing over this keyframe would
      // return to it without end.
      return states[i];
    }
    currentIndex = i + 1;
    std::uint32_t candidate = i;
    if(i + 1 > n)
    {
      candidate = n - 1;
      currentIndex = 0;
      finished = true;
    }
    if(states[candidate].getDuration() > 0.f)
      return states[candidate];
  }
}

void SpecialAction::reset()
{
  for(SpecialActionState& state : states)
    state.setProgress(0.0);
  currentIndex = 0;
  finished = false;
}
