#pragma once

#include "framework/ObjectLoader.h"

#include <string>

class Representation;

// Start-up check of a representation that is to travel in its binary form to
// another process or program: two fresh instances are made through clones of
// its loader, one is written and the other reads the image back; the image
// must be read exactly as long as it was written and write again to the same
// bytes. The field macros guarantee this (and refuse strings, lists and
// pointers as raw bytes at compile time); a hand-written serialize that
// writes and reads differently, or moves raw memory, is caught here before it
// can corrupt or share memory at run time.
class RepresentationProbe
{
public:
  // True when the binary form is safe; otherwise `problem` says why.
  static bool check(const ObjectLoader<Representation>& loader, std::string& problem);
};
