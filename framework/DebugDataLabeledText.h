#pragma once

#include "framework/DebugDataText.h"

#include <string>

// A watch reply (type 1): the watched key as label and the value as text.
class DebugDataLabeledText : public DebugDataText
{
public:
  DebugDataLabeledText(std::string label, std::string text) : DebugDataText(1, std::move(text)), label(std::move(label)) {}

  void serialize(InStream* in, OutStream* out) override;

  std::string label;
};
