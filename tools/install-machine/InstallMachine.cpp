// dalvano-install-machine FOLDER [DEVICE-TYPE DEVICE-NAME]
// Leaves on the machine of DALVANO_ROOT what the installer and the setup
// wizard would: the installation folder as the machine value "PATH", the
// dial-up device of the product's entry, and that entry itself on the
// dial-up service (made as the program makes it, with the fallback provider).
#include "config/Registry.h"
#include "platform/base/Files.h"
#include "platform/base/Text.h"
#include "platform/registry/Registry.h"
#include "rasdial/RasEntry.h"
#include "rasdial/UT_RAS.h"
#include "settings/Settings.h"
#include "tariffs/TarifProvider.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 4)
    {
        std::fprintf(stderr, "Aufruf: dalvano-install-machine ORDNER [GER\xc4TETYP GER\xc4T]\n");
        return 2;
    }
    const std::string folder = platform::Utf8ToCp1252(argv[1]);
    const std::string type = argc == 4 ? argv[2] : "modem";
    const std::string device = argc == 4 ? platform::Utf8ToCp1252(argv[3]) : "Standardmodem";
    if (platform::Registry::WriteText(platform::RegRoot::LocalMachine, CRegistry::kMachineKeyPath,
                                      "PATH", folder) != platform::RegResult::Success)
    {
        std::fprintf(stderr, "PATH kann nicht gespeichert werden.\n");
        return 1;
    }
    CSettings settings;
    settings.SetDefaultDFUDeviceTyp(type);
    settings.SetDefaultDFUDeviceName(device);

    CUT_RAS ras;
    ras.SetHangUpOnDestroy(false);
    if (ras.InitRAS() != 0)
    {
        std::fprintf(stderr, "Der DF\xdc-Dienst ist nicht erreichbar.\n");
        return 1;
    }
    CRasEntry entry;
    std::string name = kProductEntryName;
    if (entry.DoesEntryExist(&ras, name.data()))
        return 0;
    const CTarifProvider* fallback = settings.GetDefaultProvider();
    std::string number = fallback->GetPhoneNumber(), t = type, d = device, f = folder,
                user = fallback->GetUserName(), password = fallback->GetPassword();
    if (entry.AddEntry(name.data(), &ras, number.data(), t.data(), d.data(), f.data(), user.data(),
                       password.data(), true) != 0)
    {
        std::fprintf(stderr, "Der Eintrag %s kann nicht angelegt werden.\n", kProductEntryName);
        return 1;
    }
    return 0;
}
