#pragma once

#include "framework/Module.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class Process;

// Copies representations from another process (thread) into this one, once
// per cycle of this process, in their binary form. One transfer module exists
// per pair of source and destination process; the module configuration line
// "<source process> <representation>" in the destination's section selects it
// as the representation's provider.
//
// Every copy holds the source representation's mutex, which its provider's
// update step holds too, so a copy never sees a half-written (or, for lists
// and strings, freed) representation. The first copy waits for a running
// update; a later one that meets a running update is skipped, and the
// destination keeps the previous cycle's value.
class RepTransfer : public Module
{
public:
  // Initial size of the image buffer; it grows when a representation needs more.
  static constexpr int bufferSize = 1000000;
  // Beyond this a representation is not copied (reported once).
  static constexpr int maxBufferSize = 64 * 1024 * 1024;

  RepTransfer(const std::string& name, Process* source);
  ~RepTransfer() override;

  const char* getName() const override { return name.c_str(); }

  // The update of every representation this module provides.
  static void updateRepresentation(Module* module, Representation* representation);

private:
  void copy(Representation& destination);
  // Start-up checks of the representations the destination selected this module for.
  void checkSelections();

  std::string name;
  Process* source;
  std::vector<std::unique_ptr<ObjectLoader<Representation>>> registrars;
  std::map<std::string, Representation*, std::less<>> sourceLookup; // looked up without building a string
  std::vector<char> buffer;
  std::vector<std::string> oversized; // representations already reported as too large
};
