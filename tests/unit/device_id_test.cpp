// The IEEE 1284 device ID as printers write it and as the kernel keeps it,
// and printer text made safe for the terminal.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "devices/printer_device_id.h"
#include "main/printer_text.h"
#include "pcl/device_id.h"
#include "support/host_calls.h"

namespace qv {
namespace {

struct IdCase {
    const char* name;
    std::string text;
    DeviceId id;
    bool pcl;
};

void PrintTo(const IdCase& c, std::ostream* out) { *out << c.name; }

const std::vector<IdCase> kIdCases{
    {"ShortKeys", "MFG:Hewlett-Packard;MDL:HP LaserJet 4050;CMD:PJL,MLC,PCLXL,PCL,POSTSCRIPT;CLS:PRINTER;",
     {"Hewlett-Packard", "HP LaserJet 4050", {"PJL", "MLC", "PCLXL", "PCL", "POSTSCRIPT"}}, true},
    {"LongKeysOnLinesAsTheParallelPortGivesThem",
     "CLASS:PRINTER;\nMODEL:LaserJet 4;\nMANUFACTURER:HP;\nCOMMAND SET:PJL, PCL5E ;\n",
     {"HP", "LaserJet 4", {"PJL", "PCL5E"}}, true},
    {"AnyCaseFirstWins", "mfg:Brother;Mfg:Other;mdl:HL-1110;cmd:PJL,PCL3GUI;", {"Brother", "HL-1110", {"PJL", "PCL3GUI"}},
     false},
    {"OnlyPclXl", "MFG:X;MDL:Y;CMD:PJL,PCLXL;", {"X", "Y", {"PJL", "PCLXL"}}, false},
    {"NoCommandSet", "MFG:X;MDL:Y", {"X", "Y", {}}, false},
    {"Garbage", ";;:;no colon;\x01\x02", {"", "", {}}, false},
};

class DeviceIds : public ::testing::TestWithParam<IdCase> {};

TEST_P(DeviceIds, ParseAndTellWhetherPclIsListed)
{
    const DeviceId id = parse_device_id(GetParam().text);
    EXPECT_EQ(id.maker, GetParam().id.maker);
    EXPECT_EQ(id.model, GetParam().id.model);
    EXPECT_EQ(id.languages, GetParam().id.languages);
    EXPECT_EQ(lists_pcl(id), GetParam().pcl);
}

INSTANTIATE_TEST_SUITE_P(Printers, DeviceIds, ::testing::ValuesIn(kIdCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DeviceIds, UsblpAnswerCarriesItsLengthInFront)
{
    const std::string id = "MFG:HP;MDL:LJ;";
    std::vector<unsigned char> answer(64, 'Z');
    answer[0] = 0;
    answer[1] = static_cast<unsigned char>(id.size() + 2);
    std::copy(id.begin(), id.end(), answer.begin() + 2);
    EXPECT_EQ(device_id_from_usblp(answer.data(), answer.size()), id);
    answer[0] = 0xFF;  // a length past the buffer is held to it
    EXPECT_EQ(device_id_from_usblp(answer.data(), answer.size()).size(), answer.size() - 2);
    EXPECT_EQ(device_id_from_usblp(answer.data(), 1), "");
}

TEST(DeviceIds, ValuesAndTextAreBounded)
{
    const DeviceId id = parse_device_id("MFG:" + std::string(5000, 'm') + ";MDL:late;");
    EXPECT_EQ(id.maker.size(), 128u);
    EXPECT_EQ(id.model, "");  // past the first kMaxDeviceId bytes
}

// The parallel port's probe of its printer, from a scratch tree as the
// kernel lays it out.
class ParallelPortProbe : public ::testing::Test {
protected:
    std::filesystem::path port_directory(unsigned unit) const
    {
        const auto directory = std::filesystem::path(root_.path()) / "proc/sys/dev/parport" /
                               ("parport" + std::to_string(unit));
        std::filesystem::create_directories(directory);
        return directory;
    }
    void write_probe(unsigned unit, const std::string& text) const
    {
        std::ofstream(port_directory(unit) / "autoprobe", std::ios::binary) << text;
    }
    std::optional<std::string> probe(unsigned unit) const { return parallel_port_device_id(unit, root_.path()); }

    test::TempDirectory root_{"qv-parport"};
};

TEST_F(ParallelPortProbe, GivesWhatTheKernelReadBoundedToTheLimit)
{
    const std::string id = "CLASS:PRINTER;\nMODEL:LaserJet 4;\nMANUFACTURER:HP;\nCOMMAND SET:PJL,PCL;\n";
    write_probe(0, id);
    write_probe(3, std::string(kDeviceIdBytes, 'a') + "past the limit");
    EXPECT_EQ(probe(0), id);
    EXPECT_EQ(probe(3), std::string(kDeviceIdBytes, 'a'));
}

// Run in a child of its own, so that a read that never ends fails the test
// instead of hanging it: whether the probe gave nothing, within 5 seconds.
bool gives_nothing_and_ends(const std::function<std::optional<std::string>()>& probe)
{
    const pid_t child = ::fork();
    if (child < 0)
        test::host_failed("fork");
    if (child == 0)
        ::_exit(probe() ? 1 : 0);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            ADD_FAILURE() << "the read never ended";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(ParallelPortProbe, NothingWhereThereIsNoneOrItCannotBeRead)
{
    write_probe(0, "");
    // A read that fails (EISDIR) would fail again for ever.
    std::filesystem::create_directories(port_directory(1) / "autoprobe");
    port_directory(2);
    EXPECT_TRUE(gives_nothing_and_ends([&] { return probe(0); })) << "empty";
    EXPECT_TRUE(gives_nothing_and_ends([&] { return probe(1); })) << "a directory in its place";
    EXPECT_TRUE(gives_nothing_and_ends([&] { return probe(2); })) << "a port without a probe";
    EXPECT_TRUE(gives_nothing_and_ends([&] { return probe(9); })) << "no such port";
}

struct ShownCase {
    std::string text;
    std::string shown;
};

TEST(PrinterText, ControlsAndEscapesAreShownEscaped)
{
    const std::vector<ShownCase> cases{
        {"HP LaserJet 4", "HP LaserJet 4"},
        {"a\\b", "a\\\\b"},
        {"\x1B[2J\x07", "\\x1B[2J\\x07"},
        {"\x9B" "31m\x7F", "\\x9B31m\\x7F"},
        {std::string("n\0l", 3), "n\\x00l"},
        {"caf\xC3\xA9", "caf\\xC3\\xA9"},
    };
    for (const ShownCase& c : cases)
        EXPECT_EQ(escaped_printer_text(c.text, 64), c.shown);
    EXPECT_EQ(escaped_printer_text(std::string(10, 'x'), 4), "xxxx...");
}

TEST(PrinterText, ForAUtf8LocaleOnlyPrintableUtf8IsGivenBack)
{
    const std::vector<ShownCase> cases{
        {"Gr\xC3\xB6\xC3\x9F" "e", "Gr\xC3\xB6\xC3\x9F" "e"},
        {"\xE2\x82\xAC 5 \xF0\x9F\x96\xA8", "\xE2\x82\xAC 5 \xF0\x9F\x96\xA8"},
        {"\xC2\x9B" "31m", "\\xC2\\x9B31m"},          // C1 CSI written as UTF-8
        {"\xC2\xA0" "x\xC2\x85", "\xC2\xA0x\\xC2\\x85"},  // no-break space, NEL
        {"\x1B[2J\x7F", "\\x1B[2J\\x7F"},
        {"a\xC3(b", "a\\xC3(b"},                        // broken sequence
        {"\x80\xBF", "\\x80\\xBF"},                    // lone continuation bytes
        {"\xC0\xAF\xED\xA0\x80", "\\xC0\\xAF\\xED\\xA0\\x80"},  // overlong, surrogate
        {"\xC3\xC3\xA9", "\\xC3\xC3\xA9"},            // a lead byte cut off by another
        {"a\\xC3\xC3\xA9", "a\\\\xC3\xC3\xA9"},          // a printer's own backslash stays escaped
    };
    for (const ShownCase& c : cases)
        EXPECT_EQ(utf8_shown(escaped_printer_text(c.text, 64)), c.shown) << c.shown;
    // A character cut by the length limit stays escaped.
    EXPECT_EQ(utf8_shown(escaped_printer_text("ab\xC3\xA9", 3)), "ab\\xC3...");
}

}  // namespace
}  // namespace qv
