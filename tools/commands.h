// The subcommands of the archiver tool. Each takes the arguments after its name and
// returns the exit code: 0 success, 1 failure; bad usage raises EUsage (exit 2).
// A new command is a function declared here and one line in the table of main.cpp.
#pragma once

#include <string>
#include <vector>

using TCommandArgs = std::vector<std::string>;

int RunPack(const TCommandArgs& args);
int RunList(const TCommandArgs& args);
int RunExtract(const TCommandArgs& args);
int RunTest(const TCommandArgs& args);
int RunRelease(const TCommandArgs& args);
