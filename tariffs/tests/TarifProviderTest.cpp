#include "tariffs/TarifProvider.h"
#include "tariffs/TarifMoment.h"
#include "tariffs/TarifValues.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

TEST(TarifProvider, NewRecordDefaultsAndEvaluationWithoutValues)
{
    CTarifProvider p;
    EXPECT_TRUE(p.IsActive());
    EXPECT_EQ(p.GetTakt(), 1);
    EXPECT_EQ(p.GetResetDay(), 1);
    EXPECT_EQ(p.GetValues(), nullptr);
    EXPECT_EQ(p.GetRuleList(), nullptr);
    EXPECT_EQ(p.GetRegistrationDate(), 0.0);

    p.SetPrice(2.5f);
    p.SetTakt(60);
    p.EvaluateNow(CTarifMoment(false, 38693.5));
    EXPECT_FLOAT_EQ(p.GetPrice(), 2.5f);
    EXPECT_EQ(p.GetTakt(), 60);
}

TEST(TarifValues, ApplyNowAllResetsMissingValuesOtherwiseOnlyGivenOnes)
{
    CTarifValues v;
    v.SetPrice(1.49f);

    CTarifProvider p;
    p.SetBaseFee(5.0f);
    p.SetFreeMinutes(30);
    p.SetTakt(60);
    p.SetDialInFee(9.9f);

    v.ApplyNow(p, false);
    EXPECT_FLOAT_EQ(p.GetPrice(), 1.49f);
    EXPECT_FLOAT_EQ(p.GetBaseFee(), 5.0f);
    EXPECT_EQ(p.GetFreeMinutes(), 30);
    EXPECT_EQ(p.GetTakt(), 60);
    EXPECT_FLOAT_EQ(p.GetDialInFee(), 9.9f);

    v.ApplyNow(p, true);
    EXPECT_FLOAT_EQ(p.GetPrice(), 1.49f);
    EXPECT_FLOAT_EQ(p.GetBaseFee(), 0.0f);
    EXPECT_EQ(p.GetFreeMinutes(), 0);
    EXPECT_EQ(p.GetTakt(), 1);
    EXPECT_FLOAT_EQ(p.GetDialInFee(), 0.0f);

    CTarifValues all;
    all.SetBaseFee(2.0f);
    all.SetFreeMinutes(-1);
    all.SetTakt(0);
    all.SetDialInFee(3.0f);
    all.ApplyNow(p, false);
    EXPECT_FLOAT_EQ(p.GetPrice(), 1.49f);
    EXPECT_FLOAT_EQ(p.GetBaseFee(), 2.0f);
    EXPECT_EQ(p.GetFreeMinutes(), -1);
    EXPECT_EQ(p.GetTakt(), 0);
    EXPECT_FLOAT_EQ(p.GetDialInFee(), 3.0f);
}

TEST(TarifProvider, TextSettersFixUmlautsExceptPhoneNumber)
{
    CTarifProvider p;
    p.SetId("id-1\xC3\xBC");
    p.SetName("Gr\xC3\xBCn Tarif");
    p.SetUserName("J\xC3\xA9r\xC3\xB4me");
    p.SetPassword("p\xC3\xA9ss");
    p.SetPhoneNumber("0191\xC3\xBC");
    EXPECT_EQ(p.GetId(), "id-1\xFC");
    EXPECT_EQ(p.GetName(), "Gr\xFCn Tarif");
    EXPECT_EQ(p.GetUserName(), "J\xE9r\xF4me");
    EXPECT_EQ(p.GetPassword(), "p\xE9ss");
    EXPECT_EQ(p.GetPhoneNumber(), "0191\xC3\xBC");
}

TEST(TarifProvider, AppendInfoJoinsLinesWithoutLeadingLineFeed)
{
    CTarifProvider p;
    p.AppendInfo("Erste Zeile");
    EXPECT_EQ(p.GetInfo(), "Erste Zeile");
    p.AppendInfo("Zweite f\xC3\xBCr alle");
    EXPECT_EQ(p.GetInfo(), "Erste Zeile\nZweite f\xFCr alle");
}
