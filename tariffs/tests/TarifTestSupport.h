#pragma once
// Shared by the tariff engine tests: an installation folder below the test's
// own root, tariff files written into it, and a recorder of user messages.
#include "platform/base/FakeClock.h"
#include "platform/base/Files.h"
#include "platform/base/Numbers.h"
#include "platform/base/UserMessage.h"
#include "tariffs/TarifModel.h"
#include "tariffs/TarifProvider.h"
#include "tariffs/TarifScramble.h"
#include "tariffs/TarifSessionLink.h"
#include "tariffs/TarifSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarif_test
{
// One provider of a test tariff list: a flat price, billing interval and
// dial-in fee, and further elements (rules, flags) as they stand.
struct TestProvider
{
    const char* id;
    const char* name;
    const char* number;
    const char* price;
    const char* takt;
    const char* fee;
    const char* extra = "";
};

// The plain tariff list of the providers, dated 1 January 2026.
inline std::string TarifXml(const std::vector<TestProvider>& providers)
{
    std::string xml = "<Providerliste date=\"01.01.2026\">";
    for (const TestProvider& p : providers)
        xml +=
            platform::FormatC("<Provider id=\"%s\"><name>%s</name><telefonnummer>%s</"
                              "telefonnummer><username>user-%s</username><passwort>pw-%s</"
                              "passwort><set k0=\"preis\" v0=\"%s\" k1=\"takt\" v1=\"%s\" "
                              "k2=\"pfgeinwahl\" v2=\"%s\"/>%s</Provider>",
                              p.id, p.name, p.number, p.id, p.id, p.price, p.takt, p.fee, p.extra);
    return xml + "</Providerliste>";
}

// A fresh installation folder below DALVANO_ROOT.
inline std::string MakeInstallFolder()
{
    const std::string folder = platform::JoinPath(platform::RootDir(), "install");
    platform::MakeDirectories(folder);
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

// A tariff list of one provider whose rule nests `depth` elements deep in
// all (the list, the provider and the rule count), with a comparison at the
// bottom.
inline std::string NestedTarifList(size_t depth)
{
    const size_t groups = depth > 4 ? depth - 4 : 0;
    std::string xml = "<Providerliste><Provider id=\"id-deep\"><name>Tief</name>"
                      "<set a=\"preis\" b=\"2.5\"/><rule>";
    xml.reserve(xml.size() + groups * 11 + 200);
    for (size_t i = 0; i < groups; ++i)
        xml += i % 2 ? "<or>" : "<and>";
    xml += "<ge a=\"stunde.tag\" b=\"0\"/>";
    for (size_t i = groups; i-- > 0;)
        xml += i % 2 ? "</or>" : "</and>";
    return xml + "<set a=\"preis\" b=\"1.5\"/></rule></Provider></Providerliste>";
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

// The stored values the engine uses, kept in memory.
class FakeSettings : public CTarifSettings
{
  public:
    FakeSettings()
    {
        fallback.SetId("id-default");
        fallback.SetName("Standard");
        fallback.SetPhoneNumber("0192658");
    }
    std::string GetPATH() const override { return folder; }
    CTarifProvider* GetDefaultProvider() override { return &fallback; }
    FilterFlags GetFilter() override { return filter; }
    void SetFilter(const FilterFlags& flags) override { filter = flags; }
    std::string GetFilterProvider() override { return hiddenIds; }
    void SetFilterProvider(const std::string& ids) { hiddenIds = ids; }
    std::string GetNotInFilterProvider() override { return shownIds; }
    void SetNotInFilterProvider(const std::string& ids) { shownIds = ids; }
    std::string GetCurrentTarif() override { return currentTarif; }
    void SetCurrentTarif(const std::string& date) override
    {
        currentTarif = date;
        ++currentTarifWrites;
    }

    std::string folder;
    CTarifProvider fallback;
    FilterFlags filter{};
    std::string hiddenIds;
    std::string shownIds;
    std::string currentTarif;
    int currentTarifWrites = 0;
};

// A model over an installation folder of its own, at a set moment.
class ModelTest : public testing::Test
{
  protected:
    explicit ModelTest(double now) : m_clock(now)
    {
        m_folder = MakeInstallFolder();
        m_settings.folder = m_folder;
    }

    // Stores the tariff list (and the holidays unless told) and loads the model.
    void LoadModel(const std::string& tarifXml, const char* holidays = "<f/>")
    {
        WriteScrambled(m_folder + "/tarif.dat", tarifXml);
        if (holidays)
            platform::AtomicReplace(m_folder + "/Feiertags.dat", holidays);
        m_model.Load(&m_settings, &m_session);
    }

    platform::FakeClock m_clock;
    MessageRecorder m_messages;
    std::string m_folder;
    FakeSettings m_settings;
    FakeSession m_session;
    CTarifModel m_model;
};
} // namespace tarif_test
