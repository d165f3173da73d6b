#pragma once
#include "platform/base/Crypto.h"
#include "tariffs/ConditionCode.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CTarifProvider;
class CTarifValues;
class CTarifRule;
struct XML_ParserStruct;

// Reads the plain XML of the tariff data into provider records. Elements that
// break the format (a "set" or "rule" outside a provider, a "set" after a
// provider's first rule outside a rule, a condition outside a rule, a
// comparison without its two operands, a keyword without its number) are
// skipped together with everything inside them but a "Provider": that counts
// wherever it stands, and inside another provider it becomes the current one.
class CTarifFileReader
{
  public:
    using ProviderMap = std::map<std::string, std::unique_ptr<CTarifProvider>>;

    // Real tariff lists nest six elements deep. A document that nests deeper
    // than this is broken; the bound keeps the condition trees shallow enough
    // to evaluate and free.
    static constexpr size_t kMaxNesting = 64;

    CTarifFileReader();
    ~CTarifFileReader();
    CTarifFileReader(const CTarifFileReader&) = delete;
    CTarifFileReader& operator=(const CTarifFileReader&) = delete;

    // Parses the whole document to its end; false when it is not well-formed,
    // breaks off or nests deeper than kMaxNesting. The providers read so far stay in GetProviders()
    // either way.
    bool Parse(std::string_view xml);
    // The bytes of a stored file as a parse read them.
    struct StoredBytes
    {
        // The file as it stood while it was read: its identity, size and
        // times. Only a file that had stood unchanged for kSettledSeconds
        // before the read began, and stayed so to its end, has one; for any
        // other it is all 0. A later change of the file shows in its times,
        // as the system sets the change time of every write to now.
        struct Stamp
        {
            uint64_t device = 0;
            uint64_t inode = 0;
            uint64_t size = 0;
            int64_t modifiedNs = 0;
            int64_t changedNs = 0;
            bool IsSet() const { return changedNs != 0 || inode != 0; }
            bool operator==(const Stamp&) const = default;
        };
        static constexpr int kSettledSeconds = 2;

        uint64_t size = 0;
        platform::Sha256Digest digest{};
        Stamp stamp;
        // the same bytes, however the file stood
        bool operator==(const StoredBytes& other) const
        {
            return size == other.size && digest == other.digest;
        }
    };
    // Watches an open file across its read, for its stamp.
    class ReadWatch
    {
      public:
        explicit ReadWatch(int fd);
        // The stamp, once the file was read to its end.
        StoredBytes::Stamp Stamp() const;
        // The stamp of the file at `path` now, as a read would take it,
        // whether it stood unchanged long enough or not.
        static StoredBytes::Stamp Now(const std::string& path);

      private:
        int m_fd;
        bool m_ok;
        int64_t m_startedNs = 0;
        StoredBytes::Stamp m_before;
    };
    // The same over a stored (scrambled) tariff file;
    // false also when the file cannot be read. `read`, when given, gets the
    // size, digest and stamp of what was read.
    bool ParseStoredFile(const std::string& path, StoredBytes* read = nullptr);

    ProviderMap& GetProviders() { return m_providers; }
    // The "date" of "Providerliste", when there was one.
    bool HasDate() const { return m_bHasDate; }
    const std::string& GetDate() const { return m_strDate; }

    // The elements the reader knows, told apart once per start tag.
    enum class Element : unsigned char;

  private:
    struct Frame
    {
        Element element;
        bool skipped = false; // this element and everything inside is ignored
        bool pushedGroup = false;
        size_t textStart = 0; // where a text element's character data begins in m_text
    };

    // One parse: Begin, Feed every piece (the last one final), End.
    bool Begin();
    bool Feed(std::string_view piece, bool final);
    bool End(bool ok);

    static void OnStart(void* self, const char* name, const char** attributes);
    static void OnEnd(void* self, const char* name);
    static void OnText(void* self, const char* text, int length);

    void StartElement(const char* name, const char** attributes);
    void EndElement();
    void StartProvider(const char** attributes);
    // false when the element is malformed or misplaced
    bool StartRule();
    bool StartSet(const char** attributes);
    bool StartGroup(int mode);
    bool StartComparison(int kind, const char** attributes);
    // The variable of a comparison, with the name it was given by.
    struct Operand;
    void AddInRange(const Operand& subject, std::string_view operand);
    void ApplyText(Element element, std::string_view text);
    // Character data is asked for only inside the text elements.
    void CountTextElement(int change);
    void EndProvider();

    ProviderMap m_providers;
    std::string m_strDate;
    bool m_bHasDate = false;

    std::vector<Frame> m_stack;
    // the character data of the open text elements, the innermost last
    std::string m_text;
    int m_nOpenTexts = 0;
    XML_ParserStruct* m_parser = nullptr;
    bool m_bTooDeep = false;
    std::unique_ptr<CTarifProvider> m_pProvider;
    CTarifValues* m_pValues = nullptr;
    CTarifRule* m_pRule = nullptr;
    // the conditions of the open rule, stored with it at its end
    CConditionCode m_code;
};
