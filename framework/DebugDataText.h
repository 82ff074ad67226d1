#pragma once

#include "framework/DebugData.h"

#include <string>

// A text reply (type 0): request output, "... undefined." and get replies.
class DebugDataText : public DebugData
{
public:
  explicit DebugDataText(std::string text) : DebugData(0), text(std::move(text)) {}

  void serialize(InStream* in, OutStream* out) override;

  std::string text;

protected:
  DebugDataText(int typeId, std::string text) : DebugData(typeId), text(std::move(text)) {}
};
