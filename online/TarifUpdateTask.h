#pragma once
#include "online/OnlineTask.h"

#include <string>

class CTarifProvider;

// The daily check for newer tariff data on the maker's server, the question
// to the user, the download dialog in tariff mode, and the provider speed
// test, which runs the same dialog in test mode.
class CTarifUpdateTask : public COnlineTask
{
  public:
    // The bits per second a measurement is capped at, and the largest speed
    // a list shows as a number (the cap in kilobytes per second).
    static constexpr double kMaxBitsPerSecond = 150000.0;
    static constexpr double kMaxSpeed = kMaxBitsPerSecond / 8192.0;

    explicit CTarifUpdateTask(COnlineController* controller);

    // Once a day unless "UpdateFrequence" is 1; records today in "CheckTarif".
    bool IsDue() override;
    // Whether the server's tariff date differs from the installed one.
    bool IsNewTarifAvailable();
    // Asks, downloads and installs; true when new tariff data were installed.
    bool Run(COnlineTaskParent* parent) override;
    // The download dialog in tariff mode; true when it ended with OK.
    bool RunDownloadDialog(COnlineTaskParent* parent);
    // Measures the connected provider with the download dialog in test mode
    // and shows the results; true when tariff data of a new server date
    // were installed on the way.
    bool RunProviderTest(COnlineTaskParent* mainDlg, CTarifProvider* provider);

    // Kilobytes per second with three decimals and a decimal comma, from
    // bits per second capped at kMaxBitsPerSecond; no time at all counts
    // as the cap.
    static std::string SpeedText(double bytes, double milliseconds);

  private:
    std::string m_strQuestion;
};
