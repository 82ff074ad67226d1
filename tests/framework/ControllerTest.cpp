#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/Controller.h"
#include "framework/Module.h"
#include "framework/Process.h"
#include "framework/StopFlag.h"
#include "support/ModuleHarness.h"

using testsupport::ModuleHarness;

namespace
{
REPRESENTATION(CtRep, (int, value, 0))
END_REPRESENTATION

MODULE(CtAlpha)
  PROVIDES(CtRep)
END_MODULE

class CtAlpha : public CtAlphaBase
{
public:
  // Adds to the value instead of setting it, so the number tells how many cycles have run: 2 after
  // one, 4 after two.
  void update(CtRep& rep) override { rep.value += 2; }
};

MAKE_MODULE(CtAlpha)

MODULE(CtBeta)
  REQUIRES(CtRep)
END_MODULE

class CtBeta : public CtBetaBase
{
public:
  void execute() override { seen = getCtRep()->value; }
  // Starts at -1, which CtAlpha cannot produce, so a module that was not executed is told apart
  // from one that saw 0.
  int seen = -1;
};

MAKE_MODULE(CtBeta)

MODULE(CtGamma)
END_MODULE

class CtGamma : public CtGammaBase
{
};

// Neither provides nor requires anything; it just gives the configurations a module that can be
// placed in any section.
MAKE_MODULE(CtGamma)

/**
 * Stands in for the transfer module: declares every representation of its
 * source process as one it can provide (through clones of the source's
 * registrars) and copies the binary image each cycle.
 */
class CtTransfer : public Module
{
public:
  // The source process must already know its representations, because they are listed once, here.
  CtTransfer(const std::string& name, Process* source) : Module(name), name(name), source(source)
  {
    for(ObjectLoader<Representation>* loader : source->getRepresentations())
    {
      clones.push_back(loader->clone());
      // Uses the member name and not the parameter that hides it, so that the characters live as
      // long as this module. The clone is likewise held in a member and not left to the callee.
      Controller::registerProvider(clones.back().get(), this->name.c_str(), &CtTransfer::copy);
    }
  }
  const char* getName() const override { return name.c_str(); }

  // Static, because it is registered as a plain function for every clone; the module argument
  // brings back the object and with it the source process.
  static void copy(Module* module, Representation* destination)
  {
    // Both processes hold their own object under the same name, so the name of the destination
    // finds its counterpart in the source.
    Representation* original = static_cast<CtTransfer*>(module)->source->getRepresentation(destination->getName());
    // No length is passed along with the buffer, so the image of a representation has to fit in
    // 1024 bytes. CtRep, with its single int, does.
    char buffer[1024];
    original->writeToBuffer(buffer);
    destination->readFromBuffer(buffer);
    // Set after reading the image, and only on the receiving side, so the original keeps its flag
    // unset.
    destination->transferred = true;
  }

private:
  std::string name;
  Process* source;
  std::vector<std::unique_ptr<ObjectLoader<Representation>>> clones;
};

class CtTransferLoader : public ObjectLoader<Module>
{
public:
  CtTransferLoader(const std::string& name, Process* source) : name(name), source(source) {}
  // Also records the module in the instance member of the loader, so that it can be reached
  // through the loader later.
  Module* create() override { return instance = new CtTransfer(name, source); }
  const char* getName() const override { return name.c_str(); }

private:
  std::string name;
  Process* source;
};

// Has the signature that the controller expects of a transfer loader factory. The process passed
// in is the one the data comes from.
std::unique_ptr<ObjectLoader<Module>> makeTransferLoader(const std::string& name, Process* process)
{
  return std::make_unique<CtTransferLoader>(name, process);
}

/** Every process as "name priority: modules | representation=provider ...". */
std::string describe(const Controller& controller)
{
  std::ostringstream text;
  for(const auto& process : controller.getProcesses())
  {
    text << process->getName() << " " << process->getPriority() << ":";
    for(const std::string& module : process->getModuleNames())
      text << " " << module;
    text << " |";
    // Each selection is a pair of representation and provider, printed as for example
    // "CtRep=CtAlpha".
    for(const auto& selection : process->getSelectedProviders())
      text << " " << selection.first << "=" << selection.second;
    text << "\n";
  }
  return text.str();
}

struct ParseResult
{
  std::string processes;
  std::string output;
};

/** Runs both passes over a configuration without creating anything. */
ParseResult parse(const std::string& configuration, const std::map<std::string, std::string>& files = {})
{
  ModuleHarness harness(configuration);
  for(const auto& file : files)
    harness.writeFile(file.first, file.second);
  ParseResult result;
  result.output = ModuleHarness::captureOutput([&] {
    // Pass 0 alone fills the maps from modules and representations to processes, and pass 1 works
    // on that result, so the order matters. Although the file is read twice, each message is
    // expected just once.
    harness.controller().readModuleConfiguration("modules.cfg", 0, nullptr);
    harness.controller().readModuleConfiguration("modules.cfg", 1, nullptr);
  });
  // Turned into text while the harness still lives, since the processes belong to its controller.
  result.processes = describe(harness.controller());
  return result;
}
} // namespace

TEST(ControllerConfiguration, SectionsModulesAndSelections)
{
  struct Case
  {
    const char* configuration;
    const char* processes;
    const char* output;
  };
  // The priority is read from the leading digits after the name: "7x" gives 7 and "x" gives 0. A
  // module name ends at the first blank, so " CtBeta" yields an empty name and the message shows
  // two blanks in a row. For "p CtRep" in section q the module is called p2q, source first; the
  // network line adds network_q, but CtRep stays with p2q because that line came first.
  const std::vector<Case> cases{
      // Without a section header everything goes into "default".
      {"CtAlpha\nCtBeta\n", "default 0: CtAlpha CtBeta |\n", ""},
      // A repeated section selects the first one; its priority stays.
      {"[p 15]\nCtAlpha\n[q]\nCtBeta\n[p 3]\nCtGamma\n", "p 15: CtAlpha CtGamma |\nq 0: CtBeta |\n", ""},
      {"[p  7x]\n[q x]\n[r]\n[s -2]\n", "p 7: |\nq 0: |\nr 0: |\ns -2: |\n", ""},
      // Words after the representation are ignored.
      {"[p]\nCtAlpha CtRep extra words\n", "p 0: CtAlpha | CtRep=CtAlpha\n", ""},
      // A repeated module line adds the module once, but may add a selection.
      {"[p]\nCtAlpha\nCtAlpha CtRep\n", "p 0: CtAlpha | CtRep=CtAlpha\n", ""},
      // Comments, empty lines and a last line without a line feed.
      {"[p]\n# CtBeta\n\nCtAlpha", "p 0: CtAlpha |\n", ""},
      // Lines before the first header go to a "default" process created for them.
      {"CtAlpha\n[p]\nCtBeta\n", "default 0: CtAlpha |\np 0: CtBeta |\n", ""},
      // A carriage return stays part of the name; a leading blank gives an empty key.
      {"[p]\nCtAlpha\r\n CtBeta\n", "p 0: |\n", "Module CtAlpha\r not found!\nModule  not found!\n"},
      // "[" without "]" at the end is an ordinary line.
      {"[p]\n[q\n", "p 0: |\n", "Module [q not found!\n"},
      // One module object cannot run in two threads.
      {"[q]\nCtAlpha\n[p]\nCtAlpha CtRep\n", "q 0: CtAlpha |\np 0: |\n",
       "Module CtAlpha already runs in process q!\n"},
      // Transfer and network lines add their modules; the first selection wins.
      {"[p]\nCtAlpha CtRep\n[q]\np CtRep\nnetwork CtRep\n",
       "p 0: CtAlpha | CtRep=CtAlpha\nq 0: p2q network_q | CtRep=p2q\n", ""},
      {"[p]\np CtRep\n", "p 0: |\n", "Process p cannot receive CtRep from itself!\n"},
  };
  for(const Case& c : cases)
  {
    const ParseResult result = parse(c.configuration);
    EXPECT_EQ(result.processes, c.processes) << c.configuration;
    EXPECT_EQ(result.output, c.output) << c.configuration;
  }
}

TEST(ControllerConfiguration, IncludeKeepsTheSelectedProcess)
{
  // The included file ends inside section q, yet CtBeta, which follows the include, still lands in
  // p. The final bare "include" only prints a message.
  const ParseResult result = parse("[p]\ninclude sub/extra.cfg\nCtBeta\ninclude\n",
                                   {{"sub/extra.cfg", "CtAlpha CtRep\n[q]\nCtGamma\n"}});
  EXPECT_EQ(result.processes, "p 0: CtAlpha CtBeta | CtRep=CtAlpha\nq 0: CtGamma |\n");
  EXPECT_EQ(result.output, "Missing file name after include in modules.cfg!\n");
}

TEST(ControllerConfiguration, ProcessMapsOfModulesAndRepresentations)
{
  ModuleHarness harness("[p]\nCtAlpha CtRep\n[q]\nCtGamma\n[p]\nCtBeta\n");
  // Only pass 0 is run, which shows that the maps are complete before the second pass needs them.
  ModuleHarness::captureOutput([&] { harness.controller().readModuleConfiguration("modules.cfg", 0, nullptr); });
  const Controller& controller = harness.controller();
  EXPECT_EQ(controller.getModuleToProcess().at("CtAlpha")->getName(), "p");
  EXPECT_EQ(controller.getModuleToProcess().at("CtGamma")->getName(), "q");
  EXPECT_EQ(controller.getModuleToProcess().at("CtBeta")->getName(), "p");
  // A representation belongs to the process of the module that provides it, here p because of
  // CtAlpha.
  EXPECT_EQ(controller.getRepresentationToProcess().at("CtRep")->getName(), "p");
}

TEST(ControllerConfiguration, CountsAvailableModules)
{
  ModuleHarness harness("[p]\n");
  const std::string output = ModuleHarness::captureOutput([&] { harness.init(); });
  // Searching backwards from position 0 can only match at the start, so this tests for a prefix.
  // The number counts all registered modules, not those named in the configuration.
  EXPECT_EQ(output.rfind("Available modules: " + std::to_string(moduleRegistry().size()) + "\n", 0), 0u);
}

TEST(ControllerConfiguration, TransferModulesComeWithTheSecondPass)
{
  // Must be set before init, because the configuration below needs a transfer module while it is
  // being loaded.
  Controller::setTransferLoaderFactory(&makeTransferLoader);
  {
    ModuleHarness harness("[p]\nCtAlpha CtRep\n[q]\nCtBeta\np CtRep\n");
    std::string output;
    bool initialized = false;
    output = ModuleHarness::captureOutput([&] { initialized = harness.init(); });
    ASSERT_TRUE(initialized) << output;
    EXPECT_NE(output.find("Create module p2q\n"), std::string::npos) << output;
    // The transfer module runs and fills CtRep before CtBeta executes, so CtBeta sees the copied
    // value within the same cycle.
    EXPECT_EQ(harness.steps("q"), (std::vector<std::string>{"p2q:execute", "p2q:updateCtRep", "CtBeta:execute"}));
    // Two cycles of p raise the value from 0 to 2 and then 4; the one cycle of q that follows
    // copies 4 and hands it to CtBeta. Running q first would copy 0.
    harness.runCycles(2, "p");
    harness.runCycles(1, "q");
    EXPECT_EQ(harness.module<CtBeta>()->seen, 4);
    EXPECT_TRUE(harness.get<CtRep>("q")->transferred);
    EXPECT_FALSE(harness.get<CtRep>("p")->transferred);
    harness.stop();
    // The run-time loader leaves the registry with its controller.
    EXPECT_EQ(Controller::findModuleEntry("p2q"), nullptr);
  }
  // The factory is static and would otherwise stay in force for later tests.
  Controller::setTransferLoaderFactory(nullptr);
}

TEST(ControllerConfiguration, UnreadableFilesStopTheRunWithStatusOne)
{
  struct Case
  {
    const char* configuration;
    const char* message;
  };
  // The second file includes itself, so the nesting limit of 16 levels is what ends the reading
  // instead of an endless recursion.
  const Case cases[] = {
      {"[p]\ninclude missing.cfg\n", "Could not read missing.cfg!\n"},
      {"[p]\ninclude loop.cfg\n",
       "Could not read loop.cfg: includes nested deeper than 16 levels (does a file include itself?)!\n"},
  };
  for(const Case& c : cases)
  {
    SCOPED_TRACE(c.configuration);
    ModuleHarness harness(c.configuration);
    harness.writeFile("loop.cfg", "CtGamma\ninclude loop.cfg\n");
    // Starts as true, so the false expected below can only come from init.
    bool initialised = true;
    const std::string printed = ModuleHarness::captureOutput([&] { initialised = harness.init(); });
    EXPECT_FALSE(initialised);
    EXPECT_NE(printed.find(c.message), std::string::npos) << printed;
    EXPECT_EQ(printed.find("Used modules"), std::string::npos) << "nothing is loaded after the failure";
    EXPECT_EQ(exitStatus.load(), 1);
    EXPECT_TRUE(stopRequested.load());
    // Both flags are global; left as they are, they would make a later run stop at once or report
    // a failure.
    exitStatus = 0;
    stopRequested = false;
  }
}
