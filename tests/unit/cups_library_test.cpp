// The spooler's library loaded by name at run time: whole, or not at all.

#include <gtest/gtest.h>

#include "base/fatal_error.h"
#include "network/cups_library.h"

namespace qv {
namespace {

TEST(CupsLibrary, LoadsEveryFunctionOfTheRealLibrary)
{
    const auto cups = load_cups_library(kCupsSoname);
    ASSERT_TRUE(cups) << kCupsSoname << " is installed with libcups2-dev";
    // Called through the table: the library's own answers.
    EXPECT_GT(cups->ippPort(), 0);
    EXPECT_NE(cups->cupsServer(), nullptr);
    EXPECT_STREQ(cups->ippGetString(nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(cups_library().ippPort, cups->ippPort) << "the program's table is the same library's";
}

TEST(CupsLibrary, AMissingLibraryOrOneWithoutTheFunctionsIsNone)
{
    for (const char* soname : {"libcups-not-installed.so.2", "libc.so.6", "/nonexistent/libcups.so.2"}) {
        SCOPED_TRACE(soname);
        EXPECT_FALSE(load_cups_library(soname));
    }
}

}  // namespace
}  // namespace qv
