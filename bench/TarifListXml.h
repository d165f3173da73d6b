/*
 * Builds the text of a tariff list in memory, the same for the same two numbers. Each provider
 * gets an id, a name, login data and base values, then its rules, whose conditions come from a
 * fixed table and whose prices vary with provider and rule.
 */
#pragma once
#include <string>

namespace bench
{
// A tariff list of `providers` providers with `rules` rules each (at most
// ten), of the kinds real lists use.
inline std::string MakeTariffXml(int providers, int rules)
{
    // Taken from the top: with 4 rules, a provider has the first four.
    static const char* const kRules[] = {
        "<ge a=\"stunde.tag\" b=\"18\"/>",
        "<lt a=\"stunde.tag\" b=\"6\"/>",
        "<or><eq a=\"tag.woche\" b=\"0\"/><eq a=\"tag.woche\" b=\"6\"/></or>",
        "<eq a=\"feiertag\" b=\"J\"/>",
        "<in-range a=\"tag.monat\" b=\"1-7\"/>",
        "<in-range a=\"minute.tag\" b=\"720-809,1200-\"/>",
        "<gt a=\"online.monat\" b=\"299\"/>",
        "<ge a=\"anrufe.woche\" b=\"20\"/>",
        "<lt a=\"anmeldungsdauer\" b=\"43200\"/>",
        "<and><not><eq a=\"feiertag\" b=\"J\"/></not><in-range a=\"datum.monat\" b=\"6-8\"/></and>",
    };
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Providerliste date=\"15.12.2026\">\n";
    for (int i = 0; i < providers; ++i)
    {
        // names in another order than the ids, as in real lists
        const std::string n = std::to_string(100000 + i);
        // 7919 is prime, so names stay distinct unless `providers` is a multiple of it. Of 1,000
        // providers, the second is named 100919. The product fits an int up to `i` = 271,181.
        const std::string name = std::to_string(100000 + (i * 7919) % providers);
        xml += " <Provider id=\"id-" + n + "\">\n  <name>Anbieter " + name +
               "</name>\n"
               "  <telefonnummer>0193" +
               n + "</telefonnummer>\n  <username>nutzer" + n +
               "</username>\n  <passwort>kennwort</passwort>\n  <info>Tarif Nummer " + n +
               "</info>\n  <set k0=\"preis\" v0=\"1." + std::to_string(i % 97) +
               "\" k1=\"takt\" v1=\"" +
               (i % 3 == 0   ? "1"
                : i % 3 == 1 ? "10"
                             : "60") +
               "\"/>\n";
        // Always two digits, 0.10 to 0.99.
        for (int r = 0; r < rules; ++r)
            xml += "  <rule>" + std::string(kRules[r]) + "<set k0=\"preis\" v0=\"0." +
                   std::to_string((i + r) % 90 + 10) + "\"/></rule>\n";
        xml += " </Provider>\n";
    }
    return xml + "</Providerliste>\n";
}
} // namespace bench
