#pragma once
#include <cstdint>
#include <string>

class CUpdaterApp;

// Unpacks the gzip-compressed modules.
class CDecompressor
{
  public:
    explicit CDecompressor(CUpdaterApp& app) : m_app(app) {}

    // Unpacks gzPath into outPath. Only real gzip data counts (the reader
    // would pass anything else through as it is), it must end properly, and
    // it may unpack to at most maxBytes. The result is written beside
    // outPath and renamed into place when whole. Failures are logged.
    bool file_uncompress(const std::string& gzPath, const std::string& outPath, uint64_t maxBytes);

  private:
    CUpdaterApp& m_app;
};
