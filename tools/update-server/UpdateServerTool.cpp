// dalvano-update-server [--version V] [FILE...]: the tests' loopback update
// server for trying TolviUpd by hand. It serves, over https on 127.0.0.1, a
// module list signed with a fresh key (the key goes into the machine setting
// the updater checks lists with) that installs each FILE into the
// installation folder (without files: a short note) in version V, prints the
// TolviUpd command line that uses it, and runs until Ctrl-C.
#include "platform/base/Files.h"
#include "platform/base/ProgramFiles.h"
#include "tests/peers/http/NginxPeer.h"
#include "tests/peers/http/TestCertificates.h"
#include "updater/core/tests/server/UpdateServer.h"

#include <csignal>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace
{
int Usage()
{
    std::fprintf(stderr, "Aufruf: dalvano-update-server [--version VERSION] [DATEI...]\n");
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    // each start newer than the last, so the updater takes its list
    std::string version = "1.0." + std::to_string(static_cast<long long>(std::time(nullptr)));
    std::vector<updater_test::Module> modules;
    for (int i = 1; i < argc; ++i)
    {
        const std::string word = argv[i];
        if (word == "--version" && i + 1 < argc)
        {
            version = argv[++i];
            continue;
        }
        if (word.empty() || word[0] == '-')
            return Usage();
        std::string bytes;
        int64_t date = 0;
        if (!platform::ReadWholeFile(word, bytes) || !platform::GetModificationTime(word, date))
        {
            std::fprintf(stderr, "dalvano-update-server: %s kann nicht gelesen werden.\n",
                         word.c_str());
            return 1;
        }
        // the product's files under the names the maker's server gives them
        // ("Dalvano" as "Dalvano.exe"); its programs start again when they ran
        const std::string id = platform::WindowsFileName(platform::BaseName(word));
        updater_test::Module& module = modules.emplace_back(id, bytes, static_cast<int>(date));
        if (platform::IsProductProgram(id))
            module.run = "cond";
    }
    if (modules.empty())
        modules.emplace_back("Liesmich.txt", "Diese Datei kam mit einem Update vom Testserver.\n",
                             static_cast<int>(std::time(nullptr)));
    // the version the installed-components records take
    for (updater_test::Module& module : modules)
        module.version = version;
    if (!peers::NginxPeer::Installed())
    {
        std::fprintf(stderr,
                     "dalvano-update-server: nginx fehlt (scripts/setup installiert es).\n");
        return 1;
    }

    // SIGINT and SIGTERM end the wait below, not the program
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    const std::string folder = platform::JoinPath(platform::RootDir(), "update-server");
    updater_test::UpdateServer server;
    std::string error;
    if (!platform::MakeDirectories(folder) || !server.Start(folder, error))
    {
        std::fprintf(stderr, "dalvano-update-server: %s\n", error.c_str());
        return 1;
    }
    server.Publish(version, modules);
    std::printf("Update-Server l\xC3\xA4uft (Liste %s, %zu Module); beenden mit Strg+C.\n"
                "TolviUpd mit ihm, im selben DALVANO_ROOT:\n\n"
                "  DALVANO_TEST_CA_FILE=%s no_proxy=127.0.0.1 TolviUpd -url:%s\n\n",
                version.c_str(), modules.size(), server.Certificates()->ca.c_str(),
                server.Url().c_str());
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stop, &signal);
    return 0;
}
