#pragma once
#include <string>
#include <vector>

namespace peers
{
// Starts a server program (args[0] is its path) as a child that dies with
// the test process, even one killed on a time-out or an abort, and holds
// none of the test's files or pipes. Its output goes to logFile, or nowhere
// when that is empty. Gives the pid, 0 when it could not fork.
int StartPeerProcess(const std::vector<std::string>& args, const std::string& logFile = "");
} // namespace peers
