/*
 * Streams the label before the text; that order fixes the payload layout.
 */
#include "framework/DebugDataLabeledText.h"

void DebugDataLabeledText::serialize(InStream* in, OutStream* out)
{
  streamMember(in, out, "label", label);
  streamMember(in, out, "text", text);
}
