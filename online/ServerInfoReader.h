#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Reads the server information document (plain XML, already unscrambled)
// into the values it names, in document order. Elements and "typ" values
// are compared exactly; an element without "typ" takes the last "typ" seen
// before it. The text of an element is taken whole at its end, umlauts made
// one byte, and for every element but "tip" trimmed of blanks and line
// breaks (an empty one is no value). Other elements are ignored, and so is
// the nesting.
class CServerInfoReader
{
  public:
    enum class Field
    {
        UrlOfDay,
        TarifUrl,
        DialerUrl,
        AutoUpdaterUrl,
        BannerUrl,
        ProviderCheckUrl,
        TarifMirrorUrl,
        TarifDate,
        DialerDate,
        BannerDate,
        DailyTip,
        TarifUpdateTip,
        ReportingSend,
        Tracking
    };
    using Value = std::pair<Field, std::string>;

    // The whole document, to its end: false for any XML error, a document
    // that breaks off included; the values are then empty.
    bool Parse(std::string_view xml);
    const std::vector<Value>& Values() const { return m_values; }
    // The last value of a field; false when the document has none.
    bool Find(Field field, std::string& value) const;

    // expat's handlers
    void OnStart(const char* name, const char** attributes);
    void OnEnd(const char* name);
    void OnText(const char* text, int length);

  private:
    struct Open
    {
        std::string name;
        std::string typ;
        std::string text;
    };
    void Store(const Open& element);

    std::vector<Open> m_open;
    std::string m_typ;
    std::vector<Value> m_values;
};
