#pragma once
#include "tariffs/TarifFileReader.h"

#include <cstdint>
#include <string>
#include <string_view>

// The providers of a stored tariff list as the tariff reader made them, kept
// beside the list in a form that is read without parsing its XML again: a
// list of 10,000 providers takes expat longer than the rest of a start. An
// image counts only for the very bytes it was made from (their SHA-256) and
// only when it is whole; anything else is read from the XML as before, so
// what the records hold never depends on whether an image was used.
//
// The image holds what the reader sets on a record: the texts, the flags, the
// period kind, the base set and the rules with their values and condition
// code. A change of what the reader sets must change kFormat.
class CTarifListImage
{
  public:
    using ProviderMap = CTarifFileReader::ProviderMap;

    static constexpr const char* kFileName = "tarif.cache";
    // Bumped whenever the layout or what the reader sets changes.
    static constexpr uint32_t kFormat = 2;
    // An image larger than this is neither written nor read.
    static constexpr uint64_t kMaxImageBytes = 256u << 20;

    // What an image was made from: the stored file's bytes.
    using Source = CTarifFileReader::StoredBytes;
    // The reader's result.
    struct List
    {
        ProviderMap providers;
        bool hasDate = false;
        std::string date;
    };

    // The size and digest of a stored tariff file, read piece by piece; false
    // when it cannot be read or is over the tariff file's bound.
    static bool DigestFile(const std::string& path, Source& source);

    // The image of a list read from `source`; empty when the records hold
    // what no image can (conditions as objects) or it would be too large.
    static std::string Encode(const Source& source, const ProviderMap& providers, bool hasDate,
                              const std::string& date);
    // The list of an image; false, with `out` empty, unless the image is
    // whole, of this program's format and made from `source`.
    static bool Decode(std::string_view image, const Source& source, List& out);

    // Decode over the image file at `path`, for the stored tariff file
    // `file` as its bytes are now; a link, a special file or one over the
    // bound is not read. The file is digested unless it stands as the image
    // says it stood when it was digested, unchanged for a while before
    // (CTarifFileReader::StoredBytes::Stamp); when it was digested here
    // and stood so, the image takes its stamp.
    static bool Load(const std::string& path, const std::string& file, List& out);
    // Encode into the file, replacing it at once; false when nothing was
    // written.
    static bool Store(const std::string& path, const Source& source, const ProviderMap& providers,
                      bool hasDate, const std::string& date);

    // The header that goes before the payload.
    static constexpr size_t kHeaderBytes = 8 + 4 + 4 + 8 + 32 + 8 + 40;
    // The header around a payload, for a check of the payload's reading on
    // its own.
    static std::string Seal(const Source& source, std::string_view payload);

  private:
    class Writer;
    class Reader;
    struct Header;
    // false unless the header is of this program's format
    static bool ReadHeader(std::string_view bytes, Header& header);
    static bool DecodePayload(Reader& in, List& out);
    // `out` emptied unless the image was read whole; gives `whole`
    static bool Finish(bool whole, List& out);
};
