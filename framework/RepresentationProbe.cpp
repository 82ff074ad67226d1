/*
 * Tries the binary round trip for real: one fresh instance is written to a buffer, the other reads
 * that buffer and is written to a second one. Each stage runs only if the one before it succeeded,
 * and the failure found is described in problem.
 */
#include "framework/RepresentationProbe.h"

#include "framework/Representation.h"

#include <memory>
#include <vector>

namespace
{
// Generous for a default-constructed representation; the transfers grow
// their own buffers for filled ones.
constexpr int probeBufferSize = 10000000;
}

bool RepresentationProbe::check(const ObjectLoader<Representation>& loader, std::string& problem)
{
  std::unique_ptr<ObjectLoader<Representation>> writerLoader = loader.clone();
  std::unique_ptr<ObjectLoader<Representation>> readerLoader = loader.clone();
  if(!writerLoader || !readerLoader)
  {
    problem = "its loader cannot make instances to test";
    return false;
  }
  Representation* writer = writerLoader->create();
  Representation* reader = readerLoader->create();
  std::vector<char> image(probeBufferSize);
  std::vector<char> again(probeBufferSize);
  bool safe = false;
  const int written = writer->writeToBufferChecked(image.data(), probeBufferSize);
  if(written < 0)
    problem = "its binary form does not fit " + std::to_string(probeBufferSize) + " bytes";
  else
  {
    // Only the written bytes are offered, so a reader that wants more gets -1, and the message
    // then says it reads -1 of, say, 12 bytes.
    const int read = reader->readFromBufferChecked(image.data(), written);
    const int rewritten = read == written ? reader->writeToBufferChecked(again.data(), probeBufferSize) : -1;
    // Equal counts are not enough: two same-sized fields read in swapped order show only in the
    // bytes.
    if(read != written)
      problem = "it reads " + std::to_string(read) + " of the " + std::to_string(written) + " bytes it writes";
    else if(rewritten != written || !std::equal(image.begin(), image.begin() + written, again.begin()))
      problem = "it does not read back the image it writes";
    else
      safe = true;
  }
  writerLoader->destroy();
  readerLoader->destroy();
  return safe;
}
