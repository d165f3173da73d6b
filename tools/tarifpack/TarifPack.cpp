// Build-time tool: turns the readable tariff source into the scrambled
// "tarif.dat" the program reads. The source is read with the program's own
// reader first, so a broken source fails the build instead of the program.
#include "platform/base/Files.h"
#include "tariffs/TarifFileReader.h"
#include "tariffs/TarifScramble.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s SOURCE.xml OUTPUT.dat\n", argv[0]);
        return 2;
    }
    std::string xml;
    if (!platform::ReadWholeFile(argv[1], xml))
    {
        std::fprintf(stderr, "%s: cannot read\n", argv[1]);
        return 1;
    }
    CTarifFileReader reader;
    if (!reader.Parse(xml) || reader.GetProviders().empty())
    {
        std::fprintf(stderr, "%s: not a complete tariff list\n", argv[1]);
        return 1;
    }
    ScrambleTarif(xml);
    if (!platform::AtomicReplace(argv[2], xml))
    {
        std::fprintf(stderr, "%s: cannot write\n", argv[2]);
        return 1;
    }
    std::printf("%s: %zu providers\n", argv[2], reader.GetProviders().size());
    return 0;
}
