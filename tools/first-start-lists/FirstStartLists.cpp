// dalvano-first-start-lists
// Stores on the machine of DALVANO_ROOT the lists of the dialer protection
// as a first start stores them where it finds nothing to take as known, so
// that a machine set up as past its first start (the device chosen) does not
// count them as removed.
#include "settings/tests/FirstStartLists.h"

#include <cstdio>

int main(int argc, char**)
{
    if (argc != 1)
    {
        std::fprintf(stderr, "Aufruf: dalvano-first-start-lists\n");
        return 2;
    }
    settings_test::StoreFirstStartLists();
    return 0;
}
