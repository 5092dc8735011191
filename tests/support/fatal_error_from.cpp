#include "support/fatal_error_from.h"

#include <gtest/gtest.h>

namespace qv {

void PrintTo(const FatalError& error, std::ostream* out) { *out << fatal_error_report(error); }

namespace test {

void expect_port_failure(const std::optional<FatalError>& error, ErrorCode code)
{
    ASSERT_TRUE(error.has_value()) << "no failure, expected " << error_message(code);
    EXPECT_EQ(error->code(), code) << error->what();
    EXPECT_EQ(error->site().module, call_sites::kSendCommand.module);
    EXPECT_EQ(error->site().segment, call_sites::kSendCommand.segment);
    EXPECT_EQ(error->site().offset, call_sites::kSendCommand.offset);
}

}  // namespace test
}  // namespace qv
