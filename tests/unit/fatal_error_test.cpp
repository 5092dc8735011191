// The failure codes' texts and the report line, each pinned against a copy
// written out here rather than the table they come from.
#include "base/fatal_error.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

struct CodeText {
    int number;
    const char* text;
};

const CodeText kCodeTexts[] = {
    {5, "Illegal function call"}, {6, "Overflow"},   {7, "Out of memory"},
    {24, "Device timeout"},       {25, "Device fault"}, {27, "Out of paper"},
    {57, "Device I/O error"},     {62, "Input past end of file"}, {68, "Device unavailable"},
    {70, "Permission denied"},
};

TEST(ErrorCode, EveryCodeHasItsOwnText)
{
    for (const CodeText& c : kCodeTexts) {
        EXPECT_EQ(error_message(c.number), c.text) << c.number;
        EXPECT_EQ(error_message(static_cast<ErrorCode>(c.number)), c.text) << c.number;
    }
    EXPECT_EQ(std::size(kCodeTexts), kErrorTexts.size()) << "a code without its text here";
}

TEST(ErrorCode, CodesWithoutATextAreUnprintable)
{
    for (int number : {0, 1, 4, 8, 23, 26, 28, 56, 58, 61, 63, 67, 69, 71, 255, -1, 65536})
        EXPECT_EQ(error_message(number), "Unprintable error") << number;
}

TEST(FatalError, ReportLineNamesTheTextTheModuleAndTheAddress)
{
    struct Case {
        FatalError error;
        const char* report;
    };
    const Case cases[] = {
        {{ErrorCode::DeviceFault, call_sites::kSendCommand},
         "\r\nDevice fault in module QUORVANT at address 1000:02B6\r\n"},
        {{ErrorCode::IllegalFunctionCall, call_sites::kConsole},
         "\r\nIllegal function call in module QUORVANT at address 1000:0124\r\n"},
        {{ErrorCode::InputPastEndOfFile, call_sites::kPrompt},
         "\r\nInput past end of file in module QUORVANT at address 1000:0348\r\n"},
        {{ErrorCode::Overflow, call_sites::kTypeface}, "\r\nOverflow in module QUORVANT at address 1000:03D2\r\n"},
        // The module is padded to 8 and cut at 8; the address is upper-case hexadecimal.
        {{ErrorCode::OutOfMemory, {"AB", 0x00AF, 0xFFFF}}, "\r\nOut of memory in module AB       at address 00AF:FFFF\r\n"},
        {{ErrorCode::OutOfPaper, {"LONGNAMES", 0, 0}}, "\r\nOut of paper in module LONGNAME at address 0000:0000\r\n"},
        {{static_cast<ErrorCode>(99), call_sites::kSendCommand},
         "\r\nUnprintable error in module QUORVANT at address 1000:02B6\r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fatal_error_report(c.error), c.report);
        EXPECT_EQ(exit_status_for(c.error), static_cast<int>(c.error.code()));
    }
}

TEST(FatalError, PortFailuresAreRaisedWhereTheCommandIsSent)
{
    try {
        port_failed(ErrorCode::PermissionDenied);
        FAIL() << "port_failed returned";
    } catch (const FatalError& error) {
        EXPECT_EQ(fatal_error_report(error), "\r\nPermission denied in module QUORVANT at address 1000:02B6\r\n");
        EXPECT_EQ(exit_status_for(error), 70);
        EXPECT_STREQ(error.what(), "Permission denied");
    }
}

}  // namespace
}  // namespace qv
