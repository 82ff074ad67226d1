// The benchmark program's entry point: the results table on standard output
// and nothing else. The modules a benchmark sets up log their start-up
// (registered modules, execution order) through C stdio; that goes to
// /dev/null, while the table is written to the original standard output.

#include <benchmark/benchmark.h>
#include <ext/stdio_filebuf.h>

#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  if(benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;

  std::fflush(stdout);
  const int results = dup(STDOUT_FILENO);
  const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if(results < 0 || nowhere < 0 || dup2(nowhere, STDOUT_FILENO) < 0)
  {
    std::perror("veltrunes_bench: cannot set the output apart");
    return 1;
  }
  close(nowhere);

  __gnu_cxx::stdio_filebuf<char> resultBuffer(results, std::ios::out);
  std::ostream resultStream(&resultBuffer);
  benchmark::ConsoleReporter reporter(isatty(results) ? benchmark::ConsoleReporter::OO_ColorTabular
                                                     : benchmark::ConsoleReporter::OO_Tabular);
  reporter.SetOutputStream(&resultStream);
  reporter.SetErrorStream(&std::cerr);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  resultStream.flush();
  return 0;
}
