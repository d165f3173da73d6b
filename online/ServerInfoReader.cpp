/*
 * Turns the XML text into a list of field and value pairs with expat. Parse registers three plain
 * functions that pass expat's events on to the reader: OnStart opens an element on a stack, OnText
 * adds to the innermost one, and OnEnd lets Store look it up in kMappings before it is popped.
 * Each Parse starts from an empty state, so one reader can serve several documents in turn.
 */
#include "online/ServerInfoReader.h"

#include "tariffs/FixUmlauts.h"

#include <expat.h>

#include <cstring>
#include <memory>

namespace
{
// Element and typ count only together: "tarif" is an address under "url" but a date under "date".
struct Mapping
{
    const char* element;
    const char* typ;
    CServerInfoReader::Field field;
};

using Field = CServerInfoReader::Field;
// Matched byte for byte with the document, so a changed spelling here means the field is no longer
// read.
constexpr Mapping kMappings[] = {
    {"url", "urlofday", Field::UrlOfDay},
    {"url", "tarif", Field::TarifUrl},
    {"url", "dialer", Field::DialerUrl},
    {"url", "autoudater", Field::AutoUpdaterUrl},
    {"url", "banner", Field::BannerUrl},
    {"url", "providercheck", Field::ProviderCheckUrl},
    {"url", "tarifmirror", Field::TarifMirrorUrl},
    {"date", "tarif", Field::TarifDate},
    {"date", "dialer", Field::DialerDate},
    {"date", "banner", Field::BannerDate},
    {"tip", "daily", Field::DailyTip},
    {"tip", "tarifupdate", Field::TarifUpdateTip},
    {"reporting", "send", Field::ReportingSend},
    {"tracking", "id", Field::Tracking},
};

constexpr const char* kBlanks = " \t\r\n";

// expat takes plain function pointers; the cast holds because Parse registers the reader itself as
// the user data.
void XMLCALL StartHandler(void* user, const XML_Char* name, const XML_Char** attributes)
{
    static_cast<CServerInfoReader*>(user)->OnStart(name, attributes);
}

void XMLCALL EndHandler(void* user, const XML_Char* name)
{
    static_cast<CServerInfoReader*>(user)->OnEnd(name);
}

void XMLCALL TextHandler(void* user, const XML_Char* text, int length)
{
    static_cast<CServerInfoReader*>(user)->OnText(text, length);
}

struct ParserFree
{
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};
} // namespace

bool CServerInfoReader::Parse(std::string_view xml)
{
    m_open.clear();
    // Otherwise an element without "typ" could inherit one from the document parsed before.
    m_typ.clear();
    m_values.clear();
    std::unique_ptr<XML_ParserStruct, ParserFree> parser(XML_ParserCreate(nullptr));
    if (!parser)
        return false;
    XML_SetUserData(parser.get(), this);
    XML_SetElementHandler(parser.get(), &StartHandler, &EndHandler);
    XML_SetCharacterDataHandler(parser.get(), &TextHandler);
    // the whole buffer as the final piece: a document that breaks off is an error
    const bool ok =
        XML_Parse(parser.get(), xml.data(), static_cast<int>(xml.size()), 1) == XML_STATUS_OK;
    // After an error, elements may still be open here.
    m_open.clear();
    if (!ok)
        m_values.clear();
    return ok;
}

bool CServerInfoReader::Find(Field field, std::string& value) const
{
    bool found = false;
    // Runs on after a match so that the last one wins, as it does when the values are applied in
    // order. Without a match, value is left untouched.
    for (const Value& v : m_values)
        if (v.first == field)
        {
            value = v.second;
            found = true;
        }
    return found;
}

void CServerInfoReader::OnStart(const char* name, const char** attributes)
{
    // expat passes names and values in turn, ended by a null pointer, hence the step of two.
    for (const char** a = attributes; a && a[0]; a += 2)
        if (std::strcmp(a[0], "typ") == 0)
            m_typ = a[1];
    m_open.push_back({name, m_typ, {}});
}

// The name is not needed: expat reports a mismatched end tag as an error, so the innermost open
// element is the one ending.
void CServerInfoReader::OnEnd(const char*)
{
    if (m_open.empty())
        return;
    Store(m_open.back());
    m_open.pop_back();
}

// expat may deliver one text in several pieces, and they are not null-terminated; hence append
// with the length.
void CServerInfoReader::OnText(const char* text, int length)
{
    if (!m_open.empty())
        m_open.back().text.append(text, static_cast<size_t>(length));
}

void CServerInfoReader::Store(const Open& element)
{
    for (const Mapping& m : kMappings)
    {
        if (element.name != m.element || element.typ != m.typ)
            continue;
        std::string text = element.text;
        FixUmlauts(text);
        if (element.name != "tip")
        {
            // "\n 12 \n" has its first other character at 2 and its last at 3, so two characters,
            // "12", are kept. A text of blanks alone returns without a value, and the setting is
            // not overwritten.
            const size_t first = text.find_first_not_of(kBlanks);
            if (first == std::string::npos)
                return;
            text = text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
        }
        m_values.emplace_back(m.field, std::move(text));
        return;
    }
}
