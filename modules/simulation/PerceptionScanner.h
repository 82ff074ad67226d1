#pragma once

// Interface of the generated perception scanner (PerceptionScanner.l) for the
// grammar and for PerceptionReader. One scanner state per reader.

class PerceptionReader;
union PERCEPTIONSTYPE;

// Creates a scanner that reads its input through the reader; null when out of memory.
void* perceptionScannerCreate(PerceptionReader* reader);
void perceptionScannerDestroy(void* scanner);
// Drops whatever the scanner still holds and starts reading the reader's next message.
void perceptionScannerRestart(void* scanner);
// Returns the next token and stores its value; 0 at the end of the text.
int perceptionScan(PERCEPTIONSTYPE* value, void* scanner);
