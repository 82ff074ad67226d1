#pragma once

// Locations the build hands to the tests: the agent binary under test and the
// source tree (for shipped data files such as config/ and actions/).
namespace testsupport
{
inline const char* agentBinary() { return VELTRUNES_AGENT_BINARY; }
inline const char* sourceDir() { return VELTRUNES_SOURCE_DIR; }
}
