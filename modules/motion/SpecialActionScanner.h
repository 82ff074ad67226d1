#pragma once

#include <cstdio>
#include <stdexcept>

// Interface of the generated special-action file scanner (SpecialActionScanner.l)
// for the grammar and the loader in SpecialAction. One scanner per file load,
// so no text of one file can reach the next.

union ACTSTYPE;

/**
 * A failure of the scanner itself (a read error on the file, out of memory),
 * as opposed to a syntax error in the file. The generated code would end the
 * program for it; the loader reports it and keeps the action empty instead.
 */
class SpecialActionReadError : public std::runtime_error
{
public:
  using std::runtime_error::runtime_error;
};

// Creates a scanner reading the open file from its current position; null when
// out of memory. The file stays owned by the caller.
void* actScannerCreate(std::FILE* file);
void actScannerDestroy(void* scanner);
// Returns the next token and stores its value; 0 at the end of the file.
// Throws SpecialActionReadError when the file cannot be read.
int actScan(ACTSTYPE* value, void* scanner);
