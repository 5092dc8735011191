// The bash completion the package installs, run by bash itself: the whole
// arguments, and after --status or --defaults the destinations, with the
// queues of a private CUPS scheduler.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/cups_scheduler.h"
#include "support/process.h"
#include "support/tcp_listener.h"

namespace qv {
namespace {

// What bash offers for the command line's last word, with the line split
// into words as readline splits it (at blanks, and around ":").
std::vector<std::string> completed(const std::vector<std::string>& words,
                                   std::vector<std::pair<std::string, std::string>> environment = {})
{
    std::string line;
    for (const std::string& word : words)
        line += (line.empty() ? "" : " ") + word;
    test::ProcessRun run;
    run.arguments = {"--norc", "--noprofile", "-c",
                     "source \"$0\"; COMP_LINE=$1; COMP_POINT=${#COMP_LINE}; "
                     "COMP_WORDS=($(printf '%s' \"$COMP_LINE\" | sed 's/:/ : /g')); "
                     "[[ $COMP_LINE == *' ' ]] && COMP_WORDS+=(''); "
                     "[[ $COMP_LINE == *: ]] && COMP_WORDS+=(''); "
                     "COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); "
                     "_quorvantelle; printf '%s\\n' \"${COMPREPLY[@]}\"",
                     QUORVANTELLE_SOURCE_DIR "/packaging/quorvantelle.bash-completion", line};
    run.environment = std::move(environment);
    const test::ProcessResult result = test::run_process("/bin/bash", run);
    EXPECT_EQ(result.exit_status, 0) << result.standard_error;
    std::vector<std::string> offered;
    std::istringstream lines(result.standard_output);
    for (std::string offer; std::getline(lines, offer);)
        if (!offer.empty())
            offered.push_back(offer);
    std::sort(offered.begin(), offered.end());
    return offered;
}

using Offers = std::vector<std::string>;

TEST(Completion, WholeArgumentsAndAfterAModeTheDestinations)
{
    EXPECT_EQ(completed({"quorvantelle", "--"}), (Offers{"--defaults", "--help", "--status", "--version"}));
    EXPECT_EQ(completed({"quorvantelle", "--st"}), (Offers{"--status"}));
    EXPECT_EQ(completed({"quorvantelle", "--status", "--"}),
              (Offers{"--defaults", "--help", "--json", "--status", "--version"}));
    EXPECT_EQ(completed({"quorvantelle", "--status", "so"}), (Offers{"socket://"}));
    EXPECT_EQ(completed({"quorvantelle", "--status", "ip"}), (Offers{"ipp://", "ipps://"}));
    EXPECT_EQ(completed({"quorvantelle", "--defaults", "CO"}), (Offers{"COM1:", "COM2:", "COM3:", "COM4:"}));
    // Before a mode there are no destinations.
    EXPECT_EQ(completed({"quorvantelle", "so"}), Offers{});
}

TEST(Completion, QueuesOfTheSpooler)
{
    test::TcpListener printer;
    std::unique_ptr<test::CupsScheduler> scheduler;
    try {
        scheduler = std::make_unique<test::CupsScheduler>();
        for (const char* queue : {"office", "mono"})
            scheduler->add_raw_queue(queue, "socket://127.0.0.1:" + std::to_string(printer.port()));
    } catch (const std::exception& error) {
        FAIL() << "the CUPS scheduler for the test could not be set up: " << error.what();
    }
    // bash breaks words at ":", so what is offered is what follows it.
    EXPECT_EQ(completed({"quorvantelle", "--status", "cups:"}, scheduler->client_environment()),
              (Offers{"*", "mono", "office"}));
    EXPECT_EQ(completed({"quorvantelle", "--defaults", "cups:o"}, scheduler->client_environment()),
              (Offers{"office"}));
}

}  // namespace
}  // namespace qv
