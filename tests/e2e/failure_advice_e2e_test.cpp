// What the program says after a port would not open: the report line as it
// always was, then one line with the port, what it tried, what the host
// said and what to do; after the menu's report on the standard output, and
// under --status on the standard error, with nothing on the standard output.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/expected_commands.h"
#include "support/host_calls.h"
#include "support/process.h"
#include "support/pty_device.h"
#include "support/safe_ports.h"
#include "support/tcp_listener.h"

namespace qv {
namespace {

using test::visible;

constexpr const char* kTestIt = "; test with quorvantelle --status";

// A run of the program as it was set up for one cause.
struct AdviceSetup {
    std::string target;               // QUORVANTELLE_LPT1
    std::vector<std::string> runner;  // a program to run it under, if any
    std::vector<std::pair<std::string, std::string>> environment;
};

struct AdviceCase {
    const char* name;
    int status;
    const char* message;
    // The advice line expected for the setup.
    std::function<std::string(const AdviceSetup&)> advice;
};

void PrintTo(const AdviceCase& c, std::ostream* out) { *out << c.name; }

// Each case's own things: files, devices and ports, removed afterwards.
class AdviceFixture {
public:
    AdviceSetup for_case(const std::string& name)
    {
        if (name == "MissingDevice")
            return {directory_.path() + "/lp9", {}, {}};
        if (name == "RegularFile") {
            const std::string path = directory_.path() + "/printer.txt";
            std::ofstream(path) << "not a printer\n";
            return {path, {}, {}};
        }
        if (name == "NotAllowed") {
            // Not the user's to open: as root, the program runs as nobody.
            pty_ = std::make_unique<test::PtyDevice>();
            ::chmod(pty_->slave_path().c_str(), 0600);
            if (::geteuid() == 0)
                return {pty_->slave_path(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"}, {}};
            ::chmod(pty_->slave_path().c_str(), 0);
            return {pty_->slave_path(), {}, {}};
        }
        if (name == "InUse") {
            pty_ = std::make_unique<test::PtyDevice>();
            held_ = std::make_unique<test::HeldDevice>(pty_->slave_path());
            return {pty_->slave_path(), {}, {}};
        }
        if (name == "RefusedConnection") {
            refusing_ = std::make_unique<test::RefusingPort>();
            return {"socket://127.0.0.1:" + std::to_string(refusing_->port()), {}, {}};
        }
        if (name == "UnknownHost")
            return {"socket://no-such-host.invalid:9100", {}, {}};
        if (name == "NoSpooler")
            return {"cups:laser", {}, {{"CUPS_SERVER", directory_.path() + "/cups.sock"}}};
        if (name == "PasswordInTheAddress")
            return {"socket://admin:hunter2@printer.example", {}, {}};
        throw std::invalid_argument(name);
    }
    const std::string& directory() const { return directory_.path(); }

private:
    test::TempDirectory directory_{"qv-advice"};
    std::unique_ptr<test::PtyDevice> pty_;
    std::unique_ptr<test::HeldDevice> held_;
    std::unique_ptr<test::RefusingPort> refusing_;
};

test::ProcessResult run_program(const AdviceSetup& setup, const std::vector<std::string>& arguments, const std::string& keys)
{
    test::ProcessRun run;
    // No SNMP agent asked beside a network printer: only the port's failure counts here.
    run.environment = test::with_safe_ports(
        {{"QUORVANTELLE_LPT1", setup.target}, {"LC_ALL", "C"}, {"QUORVANTELLE_SNMP_PORT", "0"}});
    run.environment.insert(run.environment.end(), setup.environment.begin(), setup.environment.end());
    run.standard_input = keys;
    if (setup.runner.empty()) {
        run.arguments = arguments;
        return test::run_quorvantelle(run);
    }
    run.arguments.assign(setup.runner.begin() + 1, setup.runner.end());
    run.arguments.emplace_back(QUORVANTELLE_BINARY);
    run.arguments.insert(run.arguments.end(), arguments.begin(), arguments.end());
    return test::run_process(setup.runner.front(), run);
}

const std::string kPointAtTheDevice = "set QUORVANTELLE_LPT1 to the printer's device (ls /dev/usb/lp* /dev/lp*)";
const std::string kCheckTheAddress = "check that the printer is on, and its name and port in QUORVANTELLE_LPT1";

// The advice for a cause that names the target as it was given.
std::function<std::string(const AdviceSetup&)> about_target(const std::string& cause)
{
    return [cause](const AdviceSetup& s) { return "LPT1: " + s.target + ": " + cause + kTestIt; };
}

const std::vector<AdviceCase> kCases{
    {"MissingDevice", 68, "Device unavailable",
     about_target("no such device (No such file or directory); " + kPointAtTheDevice)},
    {"NotAllowed", 68, "Device unavailable",
     about_target("not allowed (Permission denied); join the device's group (sudo adduser $USER lp), then log in "
                  "again, or set QUORVANTELLE_LPT1 to another device")},
    {"RegularFile", 68, "Device unavailable",
     about_target("not a device (a file, a directory or a pipe); " + kPointAtTheDevice)},
    {"InUse", 68, "Device unavailable",
     about_target("in use by another program (Resource temporarily unavailable); try again once the other program "
                  "has let it go")},
    {"RefusedConnection", 68, "Device unavailable",
     about_target("connection refused (Connection refused); " + kCheckTheAddress)},
    {"UnknownHost", 68, "Device unavailable", about_target("no such host (Name or service not known); " + kCheckTheAddress)},
    {"NoSpooler", 68, "Device unavailable",
     [](const AdviceSetup& s) {
         return "LPT1: cups:laser: no print spooler answers (" + s.environment.front().second +
                ": Host is down); start CUPS (sudo systemctl start cups), or point CUPS_SERVER at the spooler" + kTestIt;
     }},
    // Never shown: it may hold a password.
    {"PasswordInTheAddress", 68, "Device unavailable",
     [](const AdviceSetup&) {
         return std::string("LPT1: QUORVANTELLE_LPT1: neither a device path nor socket://HOST[:PORT], "
                            "ipp://HOST[:PORT]/PATH, ipps://... nor cups:QUEUE; write it as one of them, with no "
                            "user name, password or query (a path only after ipp://)") +
                kTestIt;
     }},
};

class FailureAdvice : public ::testing::TestWithParam<AdviceCase> {};

TEST_P(FailureAdvice, FollowsTheReportLineInTheMenuAndOnTheStandardErrorUnderStatus)
{
    AdviceFixture fixture;
    const AdviceSetup setup = fixture.for_case(GetParam().name);
    const std::string advice = GetParam().advice(setup);
    const std::string report = std::string(GetParam().message) + " in module QUORVANT at address 1000:02B6";

    const test::ProcessResult menu = run_program(setup, {}, "E");
    EXPECT_EQ(menu.exit_status, GetParam().status) << visible(menu.standard_output) << menu.standard_error;
    EXPECT_TRUE(menu.standard_output.ends_with("\r\n" + report + "\r\n" + advice + "\r\n"))
        << visible(menu.standard_output);

    const test::ProcessResult status = run_program(setup, {"--status"}, "");
    EXPECT_EQ(status.exit_status, GetParam().status) << status.standard_error;
    EXPECT_EQ(visible(status.standard_output), "");
    EXPECT_EQ(visible(status.standard_error), visible(report + "\n" + advice + "\n"));
}

INSTANTIATE_TEST_SUITE_P(EveryCause, FailureAdvice, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv
