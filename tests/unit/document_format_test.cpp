// The format a command goes to an IPP printer as, from what the printer
// lists, and what the user is told when it lists neither.

#include "port/document_format.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace qv {
namespace {

struct FormatCase {
    std::vector<std::string> supported;
    std::optional<std::string_view> expected;
};

TEST(DocumentFormat, PclWhereListedElsePlainBytesElseNothing)
{
    const FormatCase cases[] = {
        {{"application/pdf", "application/vnd.hp-PCL", "application/octet-stream"}, kPclFormat},
        // MIME types are matched without regard to case (a scheduler lowers them).
        {{"application/octet-stream", "application/vnd.hp-pcl"}, kPclFormat},
        {{"APPLICATION/OCTET-STREAM", "image/urf"}, kRawFormat},
        {{"application/pdf", "image/pwg-raster"}, std::nullopt},
        {{"application/vnd.hp-PCLXL", "application/vnd.hp-pcl5"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const FormatCase& c : cases)
        EXPECT_EQ(job_document_format(c.supported), c.expected) << testing::PrintToString(c.supported);
}

TEST(DocumentFormat, FormatsPastTheReadLimitDoNotCount)
{
    std::vector<std::string> supported(kMaxFormatsRead, "image/urf");
    supported.emplace_back("application/octet-stream");
    EXPECT_EQ(job_document_format(supported), std::nullopt);
}

TEST(DocumentFormat, AdviceNamesTheFormatsTakenAndOnlyWellFormedOnes)
{
    EXPECT_EQ(formats_taken_advice(std::vector<std::string>{"application/pdf", "image/urf"}),
              "The printer takes neither application/vnd.hp-PCL nor application/octet-stream; it takes "
              "application/pdf, image/urf");
    // Control characters, blanks or a missing half never reach the terminal.
    EXPECT_EQ(formats_taken_advice(std::vector<std::string>{"text/\x1B[2Jplain", "image/ pwg", "/x", "x/", "noslash",
                                                            "image/pwg-raster"}),
              "The printer takes neither application/vnd.hp-PCL nor application/octet-stream; it takes "
              "image/pwg-raster");
    EXPECT_EQ(formats_taken_advice(std::vector<std::string>{"\x07"}),
              "The printer takes neither application/vnd.hp-PCL nor application/octet-stream; it takes no format "
              "it names");
    const std::vector<std::string> many(kMaxFormatsShown + 1, "image/urf");
    const std::string advice = formats_taken_advice(many);
    EXPECT_TRUE(advice.ends_with("image/urf, ...")) << advice;
    std::size_t shown = 0;
    for (std::size_t at = advice.find("image/urf"); at != std::string::npos; at = advice.find("image/urf", at + 1))
        ++shown;
    EXPECT_EQ(shown, kMaxFormatsShown);
}

}  // namespace
}  // namespace qv
