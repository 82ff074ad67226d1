#pragma once

// Interface of the generated perception scanner (PerceptionScanner.l) for the
// grammar and for PerceptionReader. One scanner state per reader.

#include <stdexcept>

class PerceptionReader;

/**
 * A failure of the scanner itself (no memory for a buffer, a broken buffer),
 * as opposed to a message it cannot read. The generated code would end the
 * program for it; the reader reports it and stops the run instead.
 */
class PerceptionScannerError : public std::runtime_error
{
public:
  using std::runtime_error::runtime_error;
};

// Value of one token: a number or a word, or the numbers (and name) of a
// whole item that the scanner reads in one go.
union PerceptionValue
{
  // (pol D H V)
  struct Polar
  {
    float distance;
    float horizontal;
    float vertical;
  };
  // (HJ (n NAME) (ax A))
  struct Hinge
  {
    const char* name;
    float angle;
  };
  // (PART (pol D H V)) of a seen robot, kind as PerceptionHandler::robotPart has it
  struct Part
  {
    Polar polar;
    int kind;
  };
  // (P (team TEAM) (id N), the head of a seen robot, or the whole seen robot
  // with its parts: (P (team TEAM) (id N) PART...)
  struct Player
  {
    const char* team;
    const Part* parts;
    float id;
    int partCount;
  };
  // (GYR (n NAME) (rt X Y Z)) and (ACC (n NAME) (a X Y Z))
  struct Vector
  {
    float x;
    float y;
    float z;
  };
  // (L (pol D H V) (pol D H V))
  struct Line
  {
    Polar first;
    Polar second;
  };

  int integer;
  float real;
  const char* word;
  Polar polar;
  Hinge hinge;
  Part part;
  Line line;
  Player player;
  Vector vector;
};

// Creates a scanner that reads its input through the reader; null when out of memory.
void* perceptionScannerCreate(PerceptionReader* reader);
void perceptionScannerDestroy(void* scanner);
// Drops whatever the scanner still holds and starts reading the reader's next
// message. With whole items, the commonest items come as one token each.
void perceptionScannerRestart(void* scanner, bool wholeItems);
// Returns the next token and stores its value; 0 at the end of the text.
// Restart and scan throw PerceptionScannerError when the scanner itself fails.
int perceptionScan(PerceptionValue* value, void* scanner);
