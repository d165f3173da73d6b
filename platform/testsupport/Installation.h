#pragma once
#include <string>

namespace platform::test
{
// The product installed into the test's machine (DALVANO_ROOT) by
// scripts/install, as scripts/run installs it, from the build the tests
// come from: the programs under the names the installation gives them, their
// libraries, the shipped files, the machine value PATH. Answers the
// installation folder; empty when the installation failed.
std::string InstallProduct();
} // namespace platform::test
