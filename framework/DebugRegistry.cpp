#include "framework/DebugRegistry.h"
static std::recursive_mutex& m() { static std::recursive_mutex mm; return mm; }
DebugLock::DebugLock() : lock(m()) {}
void DebugRequest::addText(const std::string&) {}
DebugRequest* getDebugRequest(const char*) { return nullptr; }
DebugModifyEntry* getDebugModify(const char*) { return nullptr; }
DebugModifyEntry* getDebugModify(const std::string&) { return nullptr; }
DebugModifyEntry* registerDebugModify(const char*) { return nullptr; }
DebugRequest* findDebugRequest(const std::string&) { return nullptr; }
DebugModifyEntry* findDebugModify(const std::string&) { return nullptr; }
bool takeNewDebugRequests() { return false; }
bool takeNewDebugKeys() { return false; }
void forEachDebugRequest(const std::function<void(DebugRequest&)>&) {}
void forEachDebugModify(const std::function<void(DebugModifyEntry&)>&) {}
