#pragma once

#include <map>

#include "framework/Streams.h"

// One point seen by the simulated robot's vision perceptor, as the server
// reports it relative to the head.
struct PolarObservation
{
  float distance = 0.f;        // m
  float horizontalAngle = 0.f; // degrees, as received
  float verticalAngle = 0.f;   // degrees, as received
};

// Observations by id (flags, goal posts) travel as their count followed by
// id and observation per entry.
void streamValue(InStream* in, OutStream* out, std::map<int, PolarObservation>& value);
