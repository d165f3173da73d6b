#pragma once
// Values of the program's own registry keys, written as the tests set up a machine.
#include "config/Registry.h"
#include "platform/registry/Registry.h"
#include "platform/registry/ServerAddress.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace config_test
{
inline void WriteUserValue(const char* name, const std::string& text)
{
    ASSERT_EQ(platform::Registry::WriteText(platform::RegRoot::CurrentUser, CRegistry::kUserKeyPath,
                                            name, text),
              platform::RegResult::Success);
}

inline void WriteMachineValue(const char* name, const std::string& text)
{
    ASSERT_EQ(platform::Registry::WriteText(platform::RegRoot::LocalMachine,
                                            CRegistry::kMachineKeyPath, name, text),
              platform::RegResult::Success);
}

// Every server of the product on this machine: the reachability check at a
// port that listens, all others at a port where nobody does, so a test never
// reaches out of the machine.
inline void PointServersAtThisMachine(uint16_t reachablePort)
{
    namespace servers = platform::servers;
    for (const platform::ServerAddress& server :
         {servers::kFirstPage, servers::kReport, servers::kMessage, servers::kMail,
          servers::kMailTls, servers::kWebMail, servers::kMakerPages, servers::kHelpPages,
          servers::kUpdate})
    {
        WriteMachineValue(server.hostValue, "127.0.0.1");
        WriteMachineValue(server.portValue, "9");
    }
    WriteMachineValue(servers::kReachability.hostValue, "127.0.0.1");
    WriteMachineValue(servers::kReachability.portValue, std::to_string(reachablePort));
}
} // namespace config_test
