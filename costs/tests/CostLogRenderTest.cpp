// The bill as a real browser engine lays it out: a headless Chromium takes
// a screenshot of a fixture bill, and its rule lines are found again where
// the column widths put them.
#include "CostLogTestSupport.h"

#include "platform/base/ChildProcess.h"

#include <zlib.h>

#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

using costlog_test::CostLogTest;
using costlog_test::Segment;

namespace
{
// The decoded pixels of an 8-bit RGB or RGBA PNG without interlacing.
struct Picture
{
    int width = 0;
    int height = 0;
    int channels = 0;
    std::vector<uint8_t> pixels;

    bool Dark(int x, int y) const
    {
        const uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * channels];
        return p[0] < 80 && p[1] < 80 && p[2] < 80;
    }
    bool White(int x, int y) const
    {
        const uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * channels];
        return p[0] > 245 && p[1] > 245 && p[2] > 245;
    }
};

uint32_t BigEndian(const std::string& data, size_t at)
{
    return static_cast<uint32_t>(static_cast<uint8_t>(data[at])) << 24 |
           static_cast<uint32_t>(static_cast<uint8_t>(data[at + 1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(data[at + 2])) << 8 |
           static_cast<uint8_t>(data[at + 3]);
}

int Paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

bool DecodePng(const std::string& data, Picture& picture)
{
    if (data.size() < 8 || data.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0)
        return false;
    std::string compressed;
    for (size_t at = 8; at + 8 <= data.size();)
    {
        const uint32_t length = BigEndian(data, at);
        const std::string type = data.substr(at + 4, 4);
        if (at + 12 + length > data.size())
            return false;
        if (type == "IHDR")
        {
            picture.width = static_cast<int>(BigEndian(data, at + 8));
            picture.height = static_cast<int>(BigEndian(data, at + 12));
            const int depth = static_cast<uint8_t>(data[at + 16]);
            const int colour = static_cast<uint8_t>(data[at + 17]);
            if (depth != 8 || (colour != 2 && colour != 6) || data[at + 20] != 0)
                return false;
            picture.channels = colour == 6 ? 4 : 3;
        }
        else if (type == "IDAT")
            compressed += data.substr(at + 8, length);
        at += 12 + length;
    }
    const size_t stride = static_cast<size_t>(picture.width) * picture.channels;
    std::vector<uint8_t> raw((stride + 1) * picture.height);
    uLongf size = raw.size();
    if (picture.channels == 0 ||
        uncompress(raw.data(), &size, reinterpret_cast<const Bytef*>(compressed.data()),
                   compressed.size()) != Z_OK ||
        size != raw.size())
        return false;
    picture.pixels.assign(stride * picture.height, 0);
    const int bpp = picture.channels;
    for (int y = 0; y < picture.height; ++y)
    {
        const uint8_t filter = raw[y * (stride + 1)];
        const uint8_t* in = &raw[y * (stride + 1) + 1];
        uint8_t* out = &picture.pixels[y * stride];
        const uint8_t* up = y > 0 ? out - stride : nullptr;
        for (size_t i = 0; i < stride; ++i)
        {
            const int a = i >= static_cast<size_t>(bpp) ? out[i - bpp] : 0;
            const int b = up ? up[i] : 0;
            const int c = up && i >= static_cast<size_t>(bpp) ? up[i - bpp] : 0;
            int value = in[i];
            switch (filter)
            {
            case 0:
                break;
            case 1:
                value += a;
                break;
            case 2:
                value += b;
                break;
            case 3:
                value += (a + b) / 2;
                break;
            case 4:
                value += Paeth(a, b, c);
                break;
            default:
                return false;
            }
            out[i] = static_cast<uint8_t>(value);
        }
    }
    return true;
}

std::string FindProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "";
    while (!rest.empty())
    {
        const size_t colon = rest.find(':');
        const std::string dir = rest.substr(0, colon);
        rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
        const std::string candidate = platform::JoinPath(dir, name);
        if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::string();
}

// x of every column that is dark for a long stretch: the table's rule columns.
std::vector<int> RuleColumns(const Picture& p, int minRun)
{
    std::vector<int> columns;
    for (int x = 0; x < p.width; ++x)
    {
        int run = 0;
        int best = 0;
        for (int y = 0; y < p.height; ++y)
        {
            run = p.Dark(x, y) ? run + 1 : 0;
            best = std::max(best, run);
        }
        // a rule between two pixels darkens both: one rule
        if (best >= minRun && (columns.empty() || columns.back() != x - 1))
            columns.push_back(x);
    }
    return columns;
}

// y of every row that is dark across the table's width: the rule lines.
std::vector<int> RuleRows(const Picture& p, int left, int width)
{
    std::vector<int> rows;
    for (int y = 0; y < p.height; ++y)
    {
        bool all = true;
        for (int x = left; x < left + width && all; ++x)
            all = p.Dark(x, y);
        if (all)
            rows.push_back(y);
    }
    return rows;
}
} // namespace

TEST_F(CostLogTest, ABrowserLaysTheBillOutAsItsColumnsSay)
{
    const std::string chromium = FindProgram("chromium");
    if (chromium.empty())
        GTEST_SKIP() << "no chromium installed";
    for (const char* image : {"logo.gif", "wirbo.gif", "rechnung.gif"})
        ASSERT_TRUE(platform::CopyFile(std::string(DALVANO_DATA_DIR) + "/" + image,
                                       m_folder + "/" + image));
    // 60 rows: the print header before row 56 must stay hidden on the screen
    constexpr int kRows = 60;
    const char* names[] = {"Sekundenfunk", "Minutenwerk <M\xFCnchen>", "Zehner Netz & Co"};
    for (int i = 0; i < kRows; ++i)
        ASSERT_TRUE(m_log.WriteEntry(
            Segment(platform::MakeDate(2005, 3, 8, 8 + i / 6, i % 6 * 10, 0), 300 + 17 * i,
                    i % 2 ? 60 : 1, 1.19f + 0.1f * (i % 3), i % 4 ? 0.0f : 3.9f, 5 + i,
                    names[i % 3], "01930100" + std::to_string(i % 3))));
    ASSERT_TRUE(
        m_log.ShowBill(platform::MakeDate(2005, 3, 8), platform::MakeDate(2005, 3, 8, 23, 59, 0)));
    OpenerArguments();

    // an odd width puts the centred 649 pixels on whole pixels
    const std::string shot = m_root.File("bill.png");
    int pid = 0;
    ASSERT_TRUE(platform::ChildProcess::Start(
        {chromium, "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
         "--user-data-dir=" + m_root.File("chromium"), "--screenshot=" + shot,
         "--window-size=801,1400", "file://" + BillPath()},
        m_root.Path(), &pid));
    int code = -1;
    if (platform::ChildProcess::WaitFor(pid, 90000, &code) != platform::ChildProcess::State::Ended)
    {
        ::kill(-pid, SIGKILL); // the browser and its helpers share its session
        FAIL() << "the browser did not finish";
    }
    if (const char* keep = std::getenv("DALVANO_KEEP_SCREENSHOT"))
        platform::CopyFile(shot, keep);

    Picture picture;
    ASSERT_TRUE(DecodePng(ReadFile(shot), picture)) << "exit code " << code;
    ASSERT_EQ(picture.width, 801);
    ASSERT_EQ(picture.height, 1400);

    // nine one-pixel rule columns around the eight columns of 110, 50, 28,
    // 52, 45, 225, 70 and 60 pixels: 649 in all, centred
    const std::vector<int> columns = RuleColumns(picture, 300);
    ASSERT_EQ(columns.size(), 9u) << testing::PrintToString(columns);
    const int widths[] = {110, 50, 28, 52, 45, 225, 70, 60};
    for (size_t i = 0; i < std::size(widths); ++i)
        EXPECT_EQ(columns[i + 1] - columns[i], widths[i] + 1) << "column " << i;
    const int left = columns.front();
    EXPECT_EQ(columns.back() - left, 648);
    EXPECT_NEAR(left + 649 / 2.0, 801 / 2.0, 2.0) << "centred";

    // a rule above and below the header, one after the spacer, one between
    // rows and one below the last: the hidden print header adds none
    const std::vector<int> rows = RuleRows(picture, left, 649);
    ASSERT_EQ(rows.size(), static_cast<size_t>(kRows + 3)) << testing::PrintToString(rows);
    EXPECT_GE(rows[2] - rows[1], 10) << "the white spacer below the header";
    for (size_t i = 3; i < rows.size(); ++i)
        EXPECT_GE(rows[i] - rows[i - 1], 12) << "a row holds a line of text";

    // the images above the table: the logo's blue at the left, the banner in the middle
    bool logo = false;
    bool banner = false;
    for (int y = 0; y < rows.front(); ++y)
    {
        logo = logo || !picture.White(left + 30, y);
        banner = banner || !picture.White(400, y);
    }
    EXPECT_TRUE(logo);
    EXPECT_TRUE(banner);
}
