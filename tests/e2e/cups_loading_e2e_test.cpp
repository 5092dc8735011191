// The spooler's library from outside: a run on a local device maps no
// libcups (nor what it brings), and a cups: destination without the library
// is Device unavailable, with a line saying what to install.

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "support/expected_commands.h"
#include "support/library_path.h"
#include "support/printer_reads.h"
#include "support/process.h"
#include "support/pty_device.h"
#include "support/safe_ports.h"
#include "support/tmux_session.h"

namespace qv {
namespace {

// The file names of the shared objects a process has mapped.
std::set<std::string> mapped_libraries(pid_t pid)
{
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::set<std::string> names;
    for (std::string line; std::getline(maps, line);) {
        const auto slash = line.rfind('/');
        if (slash != std::string::npos && line.find(".so", slash) != std::string::npos)
            names.insert(line.substr(slash + 1));
    }
    return names;
}

// The soname's stem: "libstdc++.so.6.0.30" is "libstdc++".
std::string stem(const std::string& name) { return name.substr(0, name.find(".so")); }

TEST(CupsLoading, ARunOnADeviceMapsOnlyTheRunTimeAndTerminfo)
{
    test::PtyDevice printer;
    const auto pane = test::start_quorvantelle({}, {{"QUORVANTELLE_LPT1", printer.slave_path()}});
    const auto pid = pane->program_pid();
    ASSERT_TRUE(pid);
    // A command sent, so that the device has been opened, written and closed.
    pane->send_keys({"a"});
    ASSERT_EQ(test::read_at_least(printer, 4), "\x1B" "E\r\n");

    // The loader, the C and C++ run-time, terminfo; a sanitizer's run-time
    // where the build has one.
    const std::set<std::string> allowed{"ld-linux-x86-64", "ld-linux-aarch64", "libc",     "libm",
                                        "libstdc++",       "libgcc_s",         "libtinfo", "libasan",
                                        "libubsan"};
    const auto mapped = mapped_libraries(*pid);
    ASSERT_FALSE(mapped.empty()) << "nothing read from /proc/" << *pid << "/maps";
    for (const std::string& library : mapped)
        EXPECT_TRUE(allowed.contains(stem(library))) << library << " is mapped on a run on a device";
    pane->send_keys({"Escape"});
    EXPECT_EQ(pane->wait_for_exit(), 0);
}

// In the menu and in the status report alike.
class WithoutTheLibrary : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(WithoutTheLibrary, ACupsDestinationIsDeviceUnavailableAndSaysWhatToInstall)
{
    test::ProcessRun run;
    run.environment = test::with_safe_ports({{"QUORVANTELLE_LPT1", "cups:"}});
    run.standard_input = "A\033";
    run.arguments = GetParam();
    test::ProcessResult result;
    if (const auto library = test::library_path("libcups.so.2")) {
        // The library hidden in a mount namespace of the program's own:
        // /dev/null over it, which the loader refuses as it would a missing one.
        std::vector<std::string> arguments = {"-m", "sh", "-c",
                                              "mount --bind /dev/null \"$0\" 2>/dev/null || exit 77; exec \"$@\"",
                                              *library, QUORVANTELLE_BINARY};
        arguments.insert(arguments.end(), GetParam().begin(), GetParam().end());
        run.arguments = arguments;
        result = test::run_process("/usr/bin/unshare", run);
        if (result.exit_status == 77 || (result.exit_status != 68 && result.standard_output.empty()))
            GTEST_SKIP() << "no mount namespace to hide libcups in (needs root): " << result.standard_error;
    } else {
        result = test::run_quorvantelle(run);
    }
    // The report line, then what to install on the line after it.
    const std::string advice = "LPT1: cups: (the default queue): needs the CUPS library (libcups.so.2); install "
                               "Debian's libcups2 (sudo apt install libcups2); test with quorvantelle --status";
    const std::string report = "Device unavailable in module QUORVANT at address 1000:02B6";
    if (GetParam().empty()) {
        test::expect_fatal_report(result, 68, "Device unavailable");
        EXPECT_NE(result.standard_output.find("\r\n" + report + "\r\n" + advice + "\r\n"), std::string::npos)
            << test::visible(result.standard_output);
    } else {
        EXPECT_EQ(test::expect_status_failure(result, 68, "Device unavailable"), advice + "\n");
    }
}

INSTANTIATE_TEST_SUITE_P(CupsLoading, WithoutTheLibrary,
                         ::testing::Values(std::vector<std::string>{}, std::vector<std::string>{"--status"}),
                         [](const auto& info) { return std::string(info.index == 0 ? "Menu" : "Status"); });

}  // namespace
}  // namespace qv
