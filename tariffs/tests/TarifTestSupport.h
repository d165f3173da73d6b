#pragma once
// Shared by the tariff engine tests: an installation folder below the test's
// own root, tariff files written into it, and a recorder of user messages.
#include "platform/base/Files.h"
#include "platform/base/UserMessage.h"
#include "platform/registry/Registry.h"
#include "tariffs/Registry.h"
#include "tariffs/Settings.h"
#include "tariffs/TarifProvider.h"
#include "tariffs/TarifScramble.h"
#include "tariffs/TarifSessionLink.h"

#include <string>
#include <vector>

namespace tarif_test
{
// Points the machine-wide PATH at a fresh folder below DALVANO_ROOT.
inline std::string MakeInstallFolder()
{
    const std::string folder = platform::JoinPath(platform::RootDir(), "install");
    platform::MakeDirectories(folder);
    platform::Registry::WriteText(platform::RegRoot::LocalMachine, CRegistry::kMachineKeyPath,
                                  "PATH", folder);
    return folder;
}

inline void WriteScrambled(const std::string& path, std::string xml)
{
    ScrambleTarif(xml);
    platform::AtomicReplace(path, xml);
}

inline std::string ReadFile(const std::string& path)
{
    std::string text;
    platform::ReadWholeFile(path, text);
    return text;
}

class MessageRecorder
{
  public:
    MessageRecorder()
    {
        m_previous = platform::SetUserMessageHandler(
            [this](const std::string& text, const std::string& caption, platform::MessageIcon)
            { texts.push_back(caption + ": " + text); });
    }
    ~MessageRecorder() { platform::SetUserMessageHandler(m_previous); }
    std::vector<std::string> texts;

  private:
    platform::UserMessageHandler m_previous;
};

class FakeSession : public CTarifSessionLink
{
  public:
    CTarifProvider* GetProvider() const override { return provider; }
    void SetProvider(CTarifProvider* p) override { provider = p; }
    CTarifProvider* provider = nullptr;
};
} // namespace tarif_test
