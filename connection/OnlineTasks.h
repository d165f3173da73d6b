#pragma once
#include <string>

class CTarifProvider;

// The online jobs the controller runs after dialling in: the server
// information, the tariff update and the provider speed test, and the one
// request of a provider's first page. The online-task classes implement it.
class COnlineTasks
{
  public:
    virtual ~COnlineTasks() = default;

    // Reads the server information, from the maker's server when forced,
    // else from the local file; true when it brought new data.
    virtual bool FetchServerInfo(bool force) = 0;
    // True on the first call of each calendar day, which it records.
    virtual bool IsTipOfDayDue() = 0;
    // The speed test of the provider; true when it loaded new tariff data.
    virtual bool RunProviderTest(CTarifProvider& provider) = 0;
    virtual bool IsTarifUpdateDue() = 0;
    // True when the update loaded new tariff data.
    virtual bool RunTarifUpdate() = 0;
    // One GET of the page; the answer is read and dropped, failures ignored.
    virtual void RequestPage(const std::string& url) = 0;
};
