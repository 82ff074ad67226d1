#pragma once

class DebugContext;

/**
 * Gives the observation models and the candidate-pose generator the debug
 * context of the process that runs the field-feature self-localiser. One
 * instance per program, so the self-localiser can run in one process only.
 */
class SelfLocatorDebugger
{
public:
  /** Ends the program when an instance exists already. */
  static void create(DebugContext* context);
  /** Ends the program when no instance exists. */
  static SelfLocatorDebugger& getInstance();
  /** Deletes the instance, if any. */
  static void destroy();

  DebugContext* context; // null without debug plugin

private:
  explicit SelfLocatorDebugger(DebugContext* context) : context(context) {}
};
