/*
 * Compares the files in the build's data folder with fixed expectations. Shipped() reads a file as
 * raw bytes, and the test that asked for it checks them against the string table, against known
 * image sizes or against the line form of a host list.
 */
#include "platform/base/Files.h"
#include "platform/base/StringTable.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace platform;

// What the installation folder ships besides the program, as the build lays it out.
namespace
{
const std::string kData = DALVANO_BINARY_DIR "/data";

std::string Shipped(const std::string& name)
{
    std::string data;
    // An ASSERT cannot be used in a function that returns a value, so a failed read is reported
    // here and the caller still goes on.
    EXPECT_TRUE(ReadWholeFile(JoinPath(kData, name), data)) << name;
    return data;
}
} // namespace

TEST(ShippedData, StyleSheetsOfTheBillAreTheTablesTexts)
{
    StringTable table;
    ASSERT_TRUE(table.LoadFile(JoinPath(kData, kProgramStringFile)));
    EXPECT_EQ(Shipped("print.css"), table.Get(5556));
    EXPECT_EQ(Shipped("screen.css"), table.Get(5555));
}

TEST(ShippedData, ImagesOfTheBillHaveTheirSizes)
{
    struct Image
    {
        const char* name;
        unsigned width;
        unsigned height;
    };
    for (const Image& image :
         {Image{"logo.gif", 64, 95}, Image{"wirbo.gif", 91, 95}, Image{"rechnung.gif", 468, 60}})
    {
        const std::string gif = Shipped(image.name);
        ASSERT_GT(gif.size(), 13u) << image.name;
        EXPECT_EQ(gif.substr(0, 6), "GIF89a") << image.name;
        const auto byte = [&](size_t i)
        { return static_cast<unsigned>(static_cast<uint8_t>(gif[i])); };
        // The size is stored low byte first: a width of 468 is the bytes 212 and 1, and 212 + 1 *
        // 256 = 468.
        EXPECT_EQ(byte(6) | byte(7) << 8, image.width) << image.name;
        EXPECT_EQ(byte(8) | byte(9) << 8, image.height) << image.name;
        EXPECT_EQ(gif.back(), ';') << image.name << " ends with the trailer";
    }
}

TEST(ShippedData, TimeServerListHasOneHostALine)
{
    std::istringstream lines(Shipped("timeserver.srv"));
    std::vector<std::string> hosts;
    for (std::string line; std::getline(lines, line);)
    {
        ASSERT_LE(line.size(), 511u);
        // getline takes off the line feed but leaves the carriage return of a CRLF line, which
        // this cut removes.
        const std::string host = line.substr(0, line.find_first_of("\r\n "));
        ASSERT_FALSE(host.empty()) << "an empty line would be skipped";
        EXPECT_LE(host.size(), 255u);
        EXPECT_EQ(host.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789.-"),
                  std::string::npos)
            << host;
        hosts.push_back(host);
    }
    EXPECT_GE(hosts.size(), 4u) << "two preferred servers and others to fall back on";
}
