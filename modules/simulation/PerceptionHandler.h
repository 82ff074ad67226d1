#pragma once

// Receiver of the perceptions that PerceptionReader recognises in one server
// message. Each callback runs when its perception's closing parenthesis has been
// read, so the callbacks follow the order of the perceptions in the message.
// Numbers arrive as the server sent them (single precision, degrees for
// angles); converting them is the receiver's business.
//
// Word arguments (names, team names, texts) point into the reader's word
// buffers and are valid only during the callback.
class PerceptionHandler
{
public:
  virtual ~PerceptionHandler() = default;

  // (time (now T)), seconds.
  virtual void timeMsg(float /*now*/) {}
  // (unum N) (team SIDE) inside the game state.
  virtual void unumData(int /*unum*/, const char* /*side*/) {}
  // (t T) (pm MODE) inside the game state; T in seconds.
  virtual void timePlayMode(double /*gameTime*/, const char* /*playMode*/) {}
  // (hear [TEAM] T DIR TEXT) or (hear [TEAM] T self TEXT); team is null when the
  // perception carries none; direction in degrees, 0 for the robot's own message.
  virtual void hearMsg(const char* /*team*/, float /*time*/, float /*direction*/, const char* /*text*/,
                       bool /*self*/)
  {
  }
  // (GYR (n NAME) (rt X Y Z)): degrees per second in the simulator's torso frame.
  virtual void gyroMsg(float /*x*/, float /*y*/, float /*z*/) {}
  // (ACC (n NAME) (a X Y Z)): m/s^2 in the simulator's torso frame.
  virtual void accMsg(float /*x*/, float /*y*/, float /*z*/) {}
  // (HJ (n NAME) (ax A)): A in degrees.
  virtual void hingeJoint(const char* /*name*/, float /*angle*/) {}
  // (FRP (n NAME) (c CX CY CZ) (f FX FY FZ)): contact point (m) and force (N).
  virtual void forceMsg(const char* /*name*/, float /*cx*/, float /*cy*/, float /*cz*/, float /*fx*/,
                        float /*fy*/, float /*fz*/)
  {
  }
  // (NAME (pol D H V)) inside the vision perception: metres and degrees.
  virtual void staticObj(const char* /*name*/, float /*distance*/, float /*horizontal*/, float /*vertical*/) {}
  // (L (pol D1 H1 V1) (pol D2 H2 V2)) inside the vision perception.
  virtual void lineObj(float /*d1*/, float /*h1*/, float /*v1*/, float /*d2*/, float /*h2*/, float /*v2*/) {}
  // One body part of the seen robot whose playerObj follows: kind 0 head,
  // 1 right lower arm, 2 left lower arm, 3 right foot, 4 left foot. The parts
  // of one robot arrive in the reverse of their order in the message.
  virtual void robotPart(int /*kind*/, float /*distance*/, float /*horizontal*/, float /*vertical*/) {}
  // (P (team TEAM) (id N) parts...) inside the vision perception, after its parts.
  virtual void playerObj(const char* /*team*/, float /*id*/) {}
  // (B (pol D H V)) inside the vision perception.
  virtual void ballObj(float /*distance*/, float /*horizontal*/, float /*vertical*/) {}
  // Ground truth (GT ...), server frame: (B (X Y Z)).
  virtual void groundtruthBall(float /*x*/, float /*y*/, float /*z*/) {}
  // Ground truth (mypos (pose X Y A) [(up UX UY UZ) (z H) [(forward FX FY FZ)]]);
  // the parts the message lacks are passed as zero.
  virtual void groundtruthMyself(float /*x*/, float /*y*/, float /*heading*/, float /*upX*/, float /*upY*/,
                                 float /*upZ*/, float /*height*/, float /*forwardX*/, float /*forwardY*/,
                                 float /*forwardZ*/)
  {
  }
  // Ground truth (P (team TEAM) (id N) (pose X Y A)).
  virtual void groundtruthPlayer(const char* /*team*/, float /*id*/, float /*x*/, float /*y*/,
                                 float /*heading*/)
  {
  }
};
