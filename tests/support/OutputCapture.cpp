/*
 * Redirects standard output at descriptor level into a temporary file, which watchers poll by
 * reading it through a stream of their own. Finishing stores the text, restores the descriptor and
 * deletes the file; from then on the stored text answers.
 */
#include "OutputCapture.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace testsupport
{
OutputCapture::OutputCapture()
{
  path = (std::filesystem::temp_directory_path() / "veltrunes-output-XXXXXX").string();
  // Replaces the X characters in path itself, so path then names the real file.
  const int file = mkstemp(path.data());
  if(file < 0)
    throw std::runtime_error("cannot create a file for standard output from " + path);
  // Text buffered earlier must reach the old output before the switch.
  std::fflush(stdout);
  savedDescriptor = dup(STDOUT_FILENO);
  dup2(file, STDOUT_FILENO);
  close(file);
}

OutputCapture::~OutputCapture()
{
  finish();
}

std::string OutputCapture::soFar() const
{
  if(finished)
    return output;
  std::fflush(stdout); // locks the stream: safe while other threads print
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool OutputCapture::waitFor(const std::string& text, int timeoutMs) const
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for(;;)
  {
    // Searching before checking the deadline gives even a zero time-out one look.
    if(soFar().find(text) != std::string::npos)
      return true;
    if(finished || std::chrono::steady_clock::now() >= deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::string OutputCapture::finish()
{
  if(finished)
    return output;
  // Must precede the restore, since it flushes buffered text into the file.
  output = soFar();
  dup2(savedDescriptor, STDOUT_FILENO);
  close(savedDescriptor);
  std::error_code error;
  std::filesystem::remove(path, error);
  finished = true;
  return output;
}
}
