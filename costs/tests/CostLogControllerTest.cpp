#include "connection/tests/ControllerTestSupport.h"
#include "costs/CostLog.h"

#include "platform/base/Clock.h"
#include "tariffs/TarifMoment.h"
#include "tariffs/TarifProvider.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace connection_test;

namespace
{
using CostLogUnderTheControllerTest = ControllerTest;

TEST_F(CostLogUnderTheControllerTest, TheCostLogOfADayOnlineSumsToTheMeterToTheCent)
{
    auto providers = DefaultProviders();
    providers.push_back({"id-9", "Tagnacht", "019301009", "2.49", "60", "5",
                         "<rule><or><ge a=\"stunde.tag\" b=\"22\"/><lt a=\"stunde.tag\" b=\"6\"/>"
                         "</or><set k0=\"preis\" v0=\"0.59\"/></rule>"});
    Start(providers);
    CCostLog costLog;
    costLog.SetSettings(&m_settings);
    m_controller->SetCostLog(&costLog);
    CTarifProvider& provider = Provider("id-9");
    m_main.beforeBillingTick = [&] { provider.EvaluateNow(CTarifMoment(false, platform::Now())); };
    m_main.watchLine = false;
    const double from = platform::Now();
    ASSERT_TRUE(ConnectTo("id-9"));
    Run(86400);
    const double meter = m_controller->GetSession().GetCost();
    m_controller->HangUp();
    ASSERT_GT(meter, 1000.0); // a day at 0.59 to 2.49 ct a minute
    // the log is added in milli-euros from its texts, the meter in cents
    EXPECT_EQ(std::llround(costLog.SumCosts(from, platform::Now())), std::llround(meter));
}
} // namespace
