/*
 * Streams a text reply, whose payload is the text alone.
 */
#include "framework/DebugDataText.h"

void DebugDataText::serialize(InStream* in, OutStream* out)
{
  streamMember(in, out, "text", text);
}
