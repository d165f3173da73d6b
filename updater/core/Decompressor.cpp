/*
 * Unpacks a gzip file through zlib into a temporary file that takes the target's name only after
 * the checks have passed. The magic bytes are checked first, then the data is copied in blocks
 * under a size limit, and last the state of the reader and the result of its close decide whether
 * the stream was whole.
 */
#include "updater/core/Decompressor.h"

#include "platform/base/Files.h"
#include "platform/base/OwnedTemp.h"
#include "updater/core/UpdaterApp.h"
#include "updater/core/UrlFile.h"

#include <zlib.h>

#include <fcntl.h>
#include <unistd.h>

namespace
{
bool HasGzipMagic(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    unsigned char magic[2] = {};
    // A file of fewer than two bytes reads short and counts as no gzip file.
    const bool ok = ::read(fd, magic, 2) == 2 && magic[0] == 0x1F && magic[1] == 0x8B;
    ::close(fd);
    return ok;
}
} // namespace

bool CDecompressor::file_uncompress(const std::string& gzPath, const std::string& outPath,
                                    uint64_t maxBytes)
{
    const std::string in = platform::NativePath(gzPath);
    const std::string out = platform::NativePath(outPath);
    if (!HasGzipMagic(in))
    {
        m_app.LogMessage(LOG_ERROR, "file_uncompress: %s is no gzip file", gzPath.c_str());
        return false;
    }
    gzFile gz = gzopen(in.c_str(), "rb");
    if (!gz)
    {
        m_app.LogMessage(LOG_ERROR, "file_uncompress: can't gzopen %s for reading", gzPath.c_str());
        return false;
    }
    platform::OwnedTemp part(out, kUrlFileTempTag);
    if (!part.IsOpen())
    {
        gzclose(gz);
        m_app.LogMessage(LOG_ERROR, "file_uncompress: can't gzopen %s for writing",
                         outPath.c_str());
        return false;
    }
    bool ok = true;
    uint64_t total = 0;
    char buffer[16384];
    for (;;)
    {
        const int got = gzread(gz, buffer, sizeof buffer);
        if (got < 0)
        {
            // The text from gzerror belongs to the open reader, so it is logged before gzclose.
            int code = 0;
            m_app.LogMessage(LOG_ERROR, "file_uncompress: %s is damaged: %s", gzPath.c_str(),
                             gzerror(gz, &code));
            ok = false;
            break;
        }
        if (got == 0)
            break;
        total += static_cast<uint64_t>(got);
        // Checked before the write, so the block that crosses the limit is not stored: with a
        // limit of 20000, a second full block makes 32768 and ends the loop.
        if (total > maxBytes)
        {
            m_app.LogMessage(LOG_ERROR, "file_uncompress: %s unpacks to more than %llu bytes",
                             gzPath.c_str(), static_cast<unsigned long long>(maxBytes));
            ok = false;
            break;
        }
        if (!part.Write(buffer, static_cast<size_t>(got)))
        {
            m_app.LogMessage(LOG_ERROR, "failed fwrite");
            ok = false;
            break;
        }
    }
    // The magic was read through a descriptor of its own; this asks zlib whether it decoded the
    // data or only passed the bytes through.
    if (ok && gzdirect(gz))
    {
        m_app.LogMessage(LOG_ERROR, "file_uncompress: %s is no gzip file", gzPath.c_str());
        ok = false;
    }
    // the reader takes a stream that stops short for its end; its close knows
    if (gzclose(gz) != Z_OK && ok)
    {
        // gzclose stands first in the condition, so the reader is closed after an earlier failure
        // too, but without a second message.
        m_app.LogMessage(LOG_ERROR, "file_uncompress: %s is damaged: unexpected end of file",
                         gzPath.c_str());
        ok = false;
    }
    if (ok && !part.Commit())
    {
        m_app.LogMessage(LOG_ERROR, "file_uncompress: can't gzopen %s for writing",
                         outPath.c_str());
        ok = false;
    }
    return ok;
}
