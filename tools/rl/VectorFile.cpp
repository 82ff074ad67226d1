/*
 * Writes and reads the binary vector files and keeps the first failure in a flag, so callers can
 * issue several reads or writes and test once. A writer fills a temporary file that commit()
 * renames to the final name; a reader measures the file on opening so that its length can be
 * compared with the header. A separate inspection judges a dense file without loading its
 * elements.
 */
#include "tools/rl/VectorFile.h"

#include "framework/Logging.h"

namespace Tavrel
{
namespace
{
// Leaves the file at its start, ready for the header; -1 signals a failure.
long long fileLength(std::FILE* file)
{
  if(std::fseek(file, 0, SEEK_END) != 0)
    return -1;
  const long length = std::ftell(file);
  std::rewind(file);
  return length;
}
} // namespace

VectorFileWriter::VectorFileWriter(const std::string& fileName) : fileName(fileName), tempName(fileName + ".tmp")
{
  file = std::fopen(tempName.c_str(), "wb");
  ok = file != nullptr;
}

VectorFileWriter::~VectorFileWriter()
{
  // A writer that was never committed still publishes its file here.
  if(!committed)
    commit();
}

void VectorFileWriter::writeBlock(const void* data, std::size_t bytes)
{
  // After one failed write the later ones are skipped, and commit() discards the file.
  if(ok && bytes > 0)
    ok = std::fwrite(data, 1, bytes, file) == bytes;
}

bool VectorFileWriter::commit()
{
  committed = true;
  if(file)
  {
    // The call stands before && ok so that it runs even after a failure; fclose must always
    // release the file.
    ok = std::fflush(file) == 0 && ok;
    ok = std::fclose(file) == 0 && ok;
    file = nullptr;
    // Renamed only once everything is flushed and closed, so a failed write does not touch the old
    // file.
    if(ok)
      ok = std::rename(tempName.c_str(), fileName.c_str()) == 0;
    if(!ok)
      std::remove(tempName.c_str());
  }
  if(!ok)
    logging::error("ERROR! (persist) file=%s\n", fileName.c_str());
  return ok;
}

VectorFileReader::VectorFileReader(const std::string& fileName) : fileName(fileName)
{
  file = std::fopen(fileName.c_str(), "rb");
  if(!file)
  {
    logging::error("ERROR! (resurrect) file=%s\n", fileName.c_str());
    failed = true;
    return;
  }
  length = fileLength(file);
}

VectorFileReader::~VectorFileReader()
{
  if(file)
    std::fclose(file);
}

std::int32_t VectorFileReader::readInt()
{
  // Stays 0 when nothing can be read, so callers must ask ok() before trusting the value.
  std::int32_t value = 0;
  readBlock(&value, sizeof(value));
  return value;
}

void VectorFileReader::readBlock(void* data, std::size_t bytes)
{
  if(!failed && bytes > 0 && std::fread(data, 1, bytes, file) != bytes)
    reject("shorter than its header announces");
}

void VectorFileReader::requireLength(std::int32_t capacity, long long expectedBytes)
{
  if(capacity < 0)
    reject("negative capacity");
  else if(length != expectedBytes)
    reject("length does not match its header");
}

void VectorFileReader::reject(const char* reason)
{
  // Only the first reason is logged; later ones would be consequences.
  if(failed)
    return;
  logging::error("ERROR! (resurrect) file=%s (%s)\n", fileName.c_str(), reason);
  failed = true;
}

bool inspectDenseVectorFile(const std::string& fileName, int capacity, std::size_t elementSize, std::string& reason)
{
  std::FILE* file = std::fopen(fileName.c_str(), "rb");
  if(!file)
  {
    reason = "cannot be opened";
    return false;
  }
  VectorFileInfo info;
  info.length = fileLength(file);
  std::int32_t header[2] = {-1, 0};
  const bool headerRead = std::fread(header, sizeof(std::int32_t), 2, file) == 2;
  std::fclose(file);
  info.vectorType = header[0];
  info.capacity = header[1];
  // For 1000 elements of 4 bytes this is 4008.
  const long long expected = 8 + static_cast<long long>(capacity) * static_cast<long long>(elementSize);
  if(!headerRead)
    reason = "is shorter than a vector file header";
  else if(info.vectorType != 0)
    reason = info.vectorType == 1 ? "is a sparse vector file" : "is not a vector file";
  else if(info.capacity != capacity)
    reason = "holds " + std::to_string(info.capacity) + " weights, not " + std::to_string(capacity);
  else if(info.length != expected)
    reason = "is " + std::to_string(info.length) + " bytes long, not " + std::to_string(expected);
  else
    return true;
  return false;
}
} // namespace Tavrel
