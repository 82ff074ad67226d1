/*
 * Streams equally long blocks of doubles, one per channel, and checks an incoming size against the
 * data at hand before any array is resized.
 */
#include "modules/tools/representations/MicFrequencies.h"
#include "framework/Logging.h"

#include <cstdio>

void MicFrequencies::serialize(InStream* in, OutStream* out)
{
  if(out)
  {
    streamMember(in, out, "size", size);
    // Relies on every channel holding exactly size values, as the reader derives all block lengths
    // from that one number.
    for(std::vector<double>& channel : channels)
      out->writeData(channel.data(), static_cast<int>(channel.size() * sizeof(double)));
    return;
  }

  // Read into a local so that a refusal leaves size untouched.
  int received = 0;
  streamValue(in, out, received);
  const long long blockBytes = static_cast<long long>(received) * static_cast<long long>(sizeof(double));
  // -1 means the amount is unknown. Otherwise a size of 1000 needs 1000 * 8 * 4 = 32000 bytes to
  // be accepted.
  const long long left = in->binary ? in->stream->remaining() : -1;
  // The size comes from another program: never allocate for values that did
  // not arrive.
  if(received < 0)
  {
    logging::info("MicFrequencies: refused size %d: sizes cannot be negative.\n", received);
    return;
  }
  if(left >= 0 && blockBytes * numOfChannels > left)
  {
    logging::info("MicFrequencies: refused size %d: %lld bytes of values received, %lld needed.\n", received, left,
                blockBytes * numOfChannels);
    return;
  }
  if(left < 0 && received > maxUncheckedSize)
  {
    logging::info("MicFrequencies: refused size %d (allowed 0 to %d).\n", received, maxUncheckedSize);
    return;
  }
  if(received != size)
  {
    for(std::vector<double>& channel : channels)
      channel.assign(static_cast<std::size_t>(received), 0.0);
    size = received;
  }
  for(std::vector<double>& channel : channels)
    in->reader->readBlock(channel.data(), static_cast<int>(blockBytes), *in->stream);
}
