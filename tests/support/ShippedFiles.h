#pragma once

#include <string>
#include <vector>

namespace testsupport
{
/** The content of a file shipped in the source tree ("config/FieldDimensions.cfg"); empty when it is missing. */
std::string shippedFile(const std::string& relativePath);

/**
 * Copies a shipped file, or a folder with everything below it, to the same
 * relative path below `directory` (an agent's working directory), replacing
 * files that are there. False when the source is missing or a copy failed.
 */
bool copyShipped(const std::string& relativePath, const std::string& directory);

/**
 * A player's working directory as start-team.sh lays it out: a copy of the
 * shipped config/ and links to the data folders (actions/, Kicks/, ...).
 */
void layOutPlayerDirectory(const std::string& directory);

/** The perception messages recorded from the simulation server for one agent (tests/data), one per line. */
std::vector<std::string> recordedPerceptions();

/**
 * The messages of a recording shipped in the source tree, one per line, plain
 * or gzip-compressed ("tests/data/game.txt.gz"); empty when it cannot be read.
 */
std::vector<std::string> recordedPerceptions(const std::string& relativePath);
} // namespace testsupport
