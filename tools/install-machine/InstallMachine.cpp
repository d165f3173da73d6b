// dalvano-install-machine FOLDER
// Leaves on the machine of DALVANO_ROOT what the installer would: the
// installation folder as the machine value "PATH". The dial-up device, the
// settings and the product's entry come from the program's first start
// (the setup wizard, then the start-up check).
#include "config/Registry.h"
#include "platform/base/Text.h"
#include "platform/registry/Registry.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "Aufruf: dalvano-install-machine ORDNER\n");
        return 2;
    }
    const std::string folder = platform::Utf8ToCp1252(argv[1]);
    if (platform::Registry::WriteText(platform::RegRoot::LocalMachine, CRegistry::kMachineKeyPath,
                                      "PATH", folder) != platform::RegResult::Success)
    {
        std::fprintf(stderr, "PATH kann nicht gespeichert werden.\n");
        return 1;
    }
    return 0;
}
