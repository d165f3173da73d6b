#include "tariffs/TarifListImage.h"

#include "platform/base/Files.h"
#include "tariffs/Checksum.h"
#include "tariffs/ConditionCode.h"
#include "tariffs/ConditionCompare.h"
#include "tariffs/NodePool.h"
#include "tariffs/TarifProvider.h"
#include "tariffs/TarifRule.h"
#include "tariffs/TarifRuleList.h"
#include "tariffs/TarifScramble.h"
#include "tariffs/TarifValues.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <type_traits>
#include <vector>

// Layout, in the machine's own byte order (the image never leaves it):
//   header: "TARIFIMG", the format stamp, 32 bits of the payload's checksum, the source's
//           size and SHA-256, the payload's size, the source's file stamp;
//   payload: the list's date (a flag and a text), the number of providers,
//           then each provider: its texts (where each of the first five ends,
//           their size, the bytes), the flags, the period kind, the base set
//           and the rules (each a set and its code words).
// A set is a byte of which values are given, then the five values.

namespace
{
constexpr char kMagic[8] = {'T', 'A', 'R', 'I', 'F', 'I', 'M', 'G'};

// The flags of a provider.
enum : uint8_t
{
    kActive = 1,
    kRegistrationRequired = 2,
    kSkipFirstPage = 4,
    kFreeMinutes = 8,
    kCountsCalls = 16,
    kHasValues = 32,
    kHasRules = 64,
    kProviderFlags = 127
};
// The values given in a set.
enum : uint8_t
{
    kPrice = 1,
    kBaseFee = 2,
    kFreeMinuteCount = 4,
    kTakt = 8,
    kDialInFee = 16,
    kValueFlags = 31
};
constexpr size_t kSetBytes = 1 + 5 * 4;
constexpr size_t kTextEnds = 5;

// The image's form as this program reads it: the format, the byte order and
// the table of condition names, whose places the code holds.
uint32_t FormatStamp()
{
    static const uint32_t stamp = []
    {
        uLong crc = crc32(0, nullptr, 0);
        const auto add = [&crc](const void* data, size_t size)
        { crc = crc32(crc, static_cast<const Bytef*>(data), static_cast<uInt>(size)); };
        const uint32_t order = 0x01020304;
        const uint32_t format = CTarifListImage::kFormat;
        const uint32_t nesting = CTarifFileReader::kMaxNesting;
        add(&order, sizeof order);
        add(&format, sizeof format);
        add(&nesting, sizeof nesting);
        for (unsigned index = 0; index < CConditionCompare::kUnknownName; ++index)
        {
            const std::string_view name = CConditionCompare::NameAt(static_cast<uint8_t>(index));
            if (name.empty())
                break;
            const auto variable =
                static_cast<uint8_t>(CConditionCompare::VariableOf(static_cast<uint8_t>(index)));
            add(name.data(), name.size());
            add(&variable, 1);
        }
        return static_cast<uint32_t>(crc);
    }();
    return stamp;
}

// The header keeps 32 bits of the payload's checksum.
uint32_t Folded(const CChecksum& sum)
{
    const uint64_t value = sum.Value();
    return static_cast<uint32_t>(value ^ (value >> 32));
}

uint32_t PayloadSum(std::string_view payload)
{
    CChecksum sum;
    sum.Add(payload.data(), payload.size());
    return Folded(sum);
}
} // namespace

class CTarifListImage::Writer
{
  public:
    explicit Writer(std::string& out) : m_out(out) {}

    template <typename T> void Put(T value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        m_out.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    void PutBytes(std::string_view bytes) { m_out.append(bytes); }
    void PutText(std::string_view text)
    {
        Put(static_cast<uint32_t>(text.size()));
        PutBytes(text);
    }
    void PutSet(const CTarifValues& values)
    {
        Put(static_cast<uint8_t>(
            (values.HasPrice() ? kPrice : 0) | (values.HasBaseFee() ? kBaseFee : 0) |
            (values.HasFreeMinutes() ? kFreeMinuteCount : 0) | (values.HasTakt() ? kTakt : 0) |
            (values.HasDialInFee() ? kDialInFee : 0)));
        Put(values.GetPrice());
        Put(values.GetBaseFee());
        Put(static_cast<int32_t>(values.GetFreeMinutes()));
        Put(static_cast<int32_t>(values.GetTakt()));
        Put(values.GetDialInFee());
    }

  private:
    std::string& m_out;
};

// Reads an image front to back, from memory or piece by piece from a file;
// a read past the end fails. A text read stays valid until the next read.
class CTarifListImage::Reader
{
  public:
    explicit Reader(std::string_view bytes) : m_data(bytes.data()), m_size(bytes.size())
    {
        m_sum.Add(bytes.data(), bytes.size());
    }
    // The next `size` bytes of the file.
    Reader(int fd, uint64_t size) : m_fd(fd), m_fileLeft(size) {}

    template <typename T> bool Get(T& value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        if (!Has(sizeof value))
            return false;
        std::memcpy(&value, m_data + m_at, sizeof value);
        m_at += sizeof value;
        return true;
    }
    bool GetBytes(size_t size, std::string_view& bytes)
    {
        if (!Has(size))
            return false;
        bytes = std::string_view(m_data + m_at, size);
        m_at += size;
        return true;
    }
    bool GetText(std::string_view& text)
    {
        uint32_t size = 0;
        return Get(size) && GetBytes(size, text);
    }
    bool GetSet(CTarifValues& values)
    {
        // the whole set at once: every rule has one
        if (!Has(kSetBytes))
            return false;
        const char* at = m_data + m_at;
        m_at += kSetBytes;
        const auto given = static_cast<uint8_t>(*at);
        float price = 0, baseFee = 0, dialInFee = 0;
        int32_t freeMinutes = 0, takt = 0;
        std::memcpy(&price, at + 1, 4);
        std::memcpy(&baseFee, at + 5, 4);
        std::memcpy(&freeMinutes, at + 9, 4);
        std::memcpy(&takt, at + 13, 4);
        std::memcpy(&dialInFee, at + 17, 4);
        if ((given & ~kValueFlags) != 0)
            return false;
        // a value not given keeps the set's initial one
        if (given & kPrice)
            values.SetPrice(price);
        if (given & kBaseFee)
            values.SetBaseFee(baseFee);
        if (given & kFreeMinuteCount)
            values.SetFreeMinutes(freeMinutes);
        if (given & kTakt)
            values.SetTakt(takt);
        if (given & kDialInFee)
            values.SetDialInFee(dialInFee);
        return true;
    }
    // The code words of a rule; their count is checked against what is left
    // before anything is reserved.
    bool GetWords(std::vector<uint32_t>& words)
    {
        uint32_t count = 0;
        if (!Get(count) || !Has(size_t{count} * sizeof(uint32_t)))
            return false;
        words.resize(count);
        if (count != 0)
            std::memcpy(words.data(), m_data + m_at, size_t{count} * sizeof(uint32_t));
        m_at += size_t{count} * sizeof(uint32_t);
        return true;
    }
    uint64_t Left() const { return m_size - m_at + m_fileLeft; }
    // the checksum of every byte taken in so far
    uint32_t Sum() const { return Folded(m_sum); }

  private:
    static constexpr size_t kPiece = 64 << 10;

    // every read asks, so the question is kept inline and the refill apart
    [[gnu::always_inline]] bool Has(size_t size) { return size <= m_size - m_at || Refill(size); }
    // Keeps the bytes not yet read and reads on until `size` are there.
    [[gnu::noinline]] bool Refill(size_t size)
    {
        const size_t unread = m_size - m_at;
        if (m_fd < 0 || size - unread > m_fileLeft)
            return false;
        const size_t target =
            unread +
            static_cast<size_t>(std::min<uint64_t>(m_fileLeft, std::max(size - unread, kPiece)));
        if (unread != 0)
            std::memmove(m_buffer.data(), m_buffer.data() + m_at, unread);
        if (m_buffer.size() < target)
            m_buffer.resize(target);
        m_data = m_buffer.data();
        m_at = 0;
        m_size = unread;
        while (m_size < target)
        {
            const ssize_t n = ::read(m_fd, m_buffer.data() + m_size, target - m_size);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false; // the file broke off or cannot be read
            m_sum.Add(m_buffer.data() + m_size, static_cast<size_t>(n));
            m_size += static_cast<size_t>(n);
            m_fileLeft -= static_cast<uint64_t>(n);
        }
        return true;
    }

    const char* m_data = nullptr;
    size_t m_size = 0;
    size_t m_at = 0;
    int m_fd = -1;
    uint64_t m_fileLeft = 0;
    std::vector<char> m_buffer;
    CChecksum m_sum;
};

bool CTarifListImage::DigestFile(const std::string& path, Source& source)
{
    const int fd = ::open(platform::NativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st
    {
    };
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const CTarifFileReader::ReadWatch watch(fd);
    platform::Sha256 sha;
    uint64_t total = 0;
    std::vector<char> piece(256 << 10);
    while (ok)
    {
        const ssize_t n = ::read(fd, piece.data(), piece.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            ok = n == 0;
            break;
        }
        total += static_cast<uint64_t>(n);
        ok = total <= kMaxTarifFileBytes;
        sha.Update(piece.data(), static_cast<size_t>(n));
    }
    source.size = total;
    source.digest = sha.Final();
    source.stamp = watch.Stamp();
    ::close(fd);
    return ok;
}

std::string CTarifListImage::Seal(const Source& source, std::string_view payload)
{
    std::string image;
    image.reserve(kHeaderBytes + payload.size());
    Writer out(image);
    out.PutBytes(std::string_view(kMagic, sizeof kMagic));
    out.Put(FormatStamp());
    out.Put(PayloadSum(payload));
    out.Put(source.size);
    out.PutBytes(std::string_view(reinterpret_cast<const char*>(source.digest.data()),
                                  source.digest.size()));
    out.Put(static_cast<uint64_t>(payload.size()));
    out.Put(source.stamp);
    out.PutBytes(payload);
    return image;
}

std::string CTarifListImage::Encode(const Source& source, const ProviderMap& providers,
                                    bool hasDate, const std::string& date)
{
    std::string payload;
    Writer out(payload);
    out.Put(static_cast<uint8_t>(hasDate ? 1 : 0));
    out.PutText(date);
    out.Put(static_cast<uint32_t>(providers.size()));
    for (const auto& [id, provider] : providers)
    {
        // the key is the record's id, as the reader stores it
        if (!provider ||
            std::string_view(provider->m_texts).substr(0, provider->m_textEnds[0]) != id)
            return {};
        for (uint32_t end : provider->m_textEnds)
            out.Put(end);
        out.PutText(provider->m_texts);
        const CTarifRuleList* rules = provider->GetRuleList();
        out.Put(static_cast<uint8_t>(
            (provider->IsActive() ? kActive : 0) |
            (provider->IsRegistrationRequired() ? kRegistrationRequired : 0) |
            (provider->GetSkipFirstPage() ? kSkipFirstPage : 0) |
            (provider->HasFreeMinutes() ? kFreeMinutes : 0) |
            (provider->CountsCalls() ? kCountsCalls : 0) |
            (provider->GetValues() ? kHasValues : 0) | (rules ? kHasRules : 0)));
        out.Put(static_cast<uint8_t>(provider->GetPeriodKind()));
        if (provider->GetValues())
            out.PutSet(*provider->GetValues());
        if (!rules)
            continue;
        out.Put(static_cast<uint32_t>(rules->GetCount()));
        bool asRead = true;
        rules->ForEach(
            [&](const CTarifValues& values, std::span<const uint32_t> words, const CTarifRule* rule)
            {
                // conditions made objects are no longer as the reader made them
                asRead = asRead && !(rule && rule->m_pCondition);
                out.PutSet(values);
                out.Put(static_cast<uint32_t>(words.size()));
                out.PutBytes(std::string_view(reinterpret_cast<const char*>(words.data()),
                                              words.size_bytes()));
            });
        if (!asRead)
            return {};
    }
    // the bound holds for every image, whether its providers have rules or not
    if (payload.size() > kMaxImageBytes)
        return {};
    return Seal(source, payload);
}

struct CTarifListImage::Header
{
    uint32_t sum = 0;
    // the list's bytes the image was made from, and its stamp then
    Source source;
    uint64_t payloadSize = 0;
    static constexpr size_t kStampAt = kHeaderBytes - sizeof(Source::Stamp);
};
static_assert(sizeof(CTarifFileReader::StoredBytes::Stamp) == 40);

bool CTarifListImage::ReadHeader(std::string_view bytes, Header& header)
{
    Reader in(bytes);
    std::string_view magic;
    uint32_t format = 0;
    return in.GetBytes(sizeof kMagic, magic) && magic == std::string_view(kMagic, sizeof kMagic) &&
           in.Get(format) && format == FormatStamp() && in.Get(header.sum) &&
           in.Get(header.source.size) && in.Get(header.source.digest) &&
           in.Get(header.payloadSize) && in.Get(header.source.stamp);
}

bool CTarifListImage::Decode(std::string_view image, const Source& source, List& out)
{
    out = List();
    Header header;
    if (image.size() < kHeaderBytes || !ReadHeader(image.substr(0, kHeaderBytes), header) ||
        header.source != source || header.payloadSize != image.size() - kHeaderBytes)
        return false;
    Reader in(image.substr(kHeaderBytes));
    return Finish(in.Sum() == header.sum && DecodePayload(in, out) && in.Left() == 0, out);
}

bool CTarifListImage::Finish(bool whole, List& out)
{
    if (!whole)
        out = List();
    return whole;
}

bool CTarifListImage::DecodePayload(Reader& in, List& out)
{
    uint8_t hasDate = 0;
    std::string_view date;
    uint32_t count = 0;
    if (!in.Get(hasDate) || hasDate > 1 || !in.GetText(date))
        return false;
    out.hasDate = hasDate != 0;
    out.date = date;
    if (!in.Get(count))
        return false;
    // one provider's rules at a time, then packed into its list's block
    std::vector<uint32_t> words;
    CTarifRuleList::Packer packer;
    for (uint32_t n = 0; n < count; ++n)
    {
        uint32_t ends[kTextEnds] = {};
        std::string_view texts;
        uint8_t flags = 0, periodKind = 0;
        for (uint32_t& end : ends)
            if (!in.Get(end))
                return false;
        if (!in.GetText(texts))
            return false;
        // each text within the string, none before the one it follows
        for (size_t i = 0; i < kTextEnds; ++i)
            if (ends[i] > texts.size() || (i > 0 && ends[i] < ends[i - 1]))
                return false;
        auto provider = std::make_unique<CTarifProvider>();
        provider->m_texts.assign(texts);
        std::memcpy(provider->m_textEnds, ends, sizeof ends);
        std::string id = provider->m_texts.substr(0, ends[0]);
        // in id order, each once, as the reader's map holds them
        if (id.empty() || (!out.providers.empty() && out.providers.rbegin()->first >= id) ||
            !in.Get(flags) || (flags & ~kProviderFlags) != 0 || !in.Get(periodKind) ||
            periodKind > 3)
            return false;
        provider->SetActive((flags & kActive) != 0);
        provider->SetRegistrationRequired((flags & kRegistrationRequired) != 0);
        provider->SetSkipFirstPage((flags & kSkipFirstPage) != 0);
        provider->SetHasFreeMinutes((flags & kFreeMinutes) != 0);
        provider->SetCountsCalls((flags & kCountsCalls) != 0);
        provider->SetPeriodKind(periodKind);
        if (flags & kHasValues)
        {
            provider->SetValues(std::make_unique<CTarifValues>());
            if (!in.GetSet(*provider->GetValues()))
                return false;
        }
        if (flags & kHasRules)
        {
            uint32_t rules = 0;
            // a rule takes at least its set and its count of words
            if (!in.Get(rules) || rules > in.Left() / (kSetBytes + 4))
                return false;
            packer.Clear();
            for (uint32_t r = 0; r < rules; ++r)
            {
                CTarifValues values;
                if (!in.GetSet(values) || !in.GetWords(words) ||
                    !CConditionCode::IsWellFormed(words, CTarifFileReader::kMaxNesting) ||
                    !packer.Add(values, words))
                    return false;
            }
            provider->SetRuleList(std::make_unique<CTarifRuleList>());
            if (!provider->GetRuleList()->SetPacked(packer))
                return false;
        }
        out.providers.emplace_hint(out.providers.end(), std::move(id), std::move(provider));
    }
    return true;
}

bool CTarifListImage::Load(const std::string& path, const std::string& file, List& out)
{
    out = List();
    const std::string native = platform::NativePath(path);
    constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    // written to only for the stamp, in place: the image stays whole either way
    int fd = ::open(native.c_str(), O_RDWR | kFlags);
    const bool writable = fd >= 0;
    if (!writable)
        fd = ::open(native.c_str(), O_RDONLY | kFlags);
    if (fd < 0)
        return false;
    struct stat st
    {
    };
    char bytes[kHeaderBytes];
    Header header;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
              static_cast<uint64_t>(st.st_size) >= kHeaderBytes &&
              static_cast<uint64_t>(st.st_size) <= kMaxImageBytes + kHeaderBytes &&
              ::read(fd, bytes, sizeof bytes) == static_cast<ssize_t>(sizeof bytes) &&
              ReadHeader(std::string_view(bytes, sizeof bytes), header) &&
              header.payloadSize == static_cast<uint64_t>(st.st_size) - kHeaderBytes;
    // the list's bytes are digested only when the file may have changed
    const bool stands = ok && header.source.stamp.IsSet() &&
                        header.source.stamp == CTarifFileReader::ReadWatch::Now(file);
    Source source;
    ok = ok && (stands || (DigestFile(file, source) && header.source == source));
    if (ok)
    {
        // read in pieces, so the image adds no more than a piece to the peak;
        // the checksum covers what was read only once all of it was
        Reader in(fd, header.payloadSize);
        // the records take about as much of the pool as the payload's bytes
        tarifpool::Expect(header.payloadSize);
        ok = DecodePayload(in, out) && in.Left() == 0 && in.Sum() == header.sum;
    }
    if (ok && !stands && writable && source.stamp.IsSet())
    {
        // a stamp not written only costs the next start the digest again
        const ssize_t written = ::pwrite(fd, &source.stamp, sizeof source.stamp, Header::kStampAt);
        static_cast<void>(written);
    }
    ::close(fd);
    return Finish(ok, out);
}

bool CTarifListImage::Store(const std::string& path, const Source& source,
                            const ProviderMap& providers, bool hasDate, const std::string& date)
{
    const std::string image = Encode(source, providers, hasDate, date);
    return !image.empty() && platform::AtomicReplace(path, image);
}
