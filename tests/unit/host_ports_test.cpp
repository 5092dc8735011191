// The host's own look at its file system: which printer device LPT1: takes
// when no variable names one, on a scratch tree standing in for /.
#include "printers/host_ports.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/host_calls.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

enum class Entry { File, Directory, DanglingLink, LinkToFile };

struct Present {
    const char* path;  // under the root
    Entry entry;
};

void make(const fs::path& root, const Present& present)
{
    const fs::path at = root / present.path;
    fs::create_directories(at.parent_path());
    switch (present.entry) {
    case Entry::File: ::close(::open(at.c_str(), O_CREAT | O_WRONLY, 0600)); break;
    case Entry::Directory: fs::create_directory(at); break;
    case Entry::DanglingLink: fs::create_symlink(root / "nowhere", at); break;
    case Entry::LinkToFile:
        ::close(::open((root / "target").c_str(), O_CREAT | O_WRONLY, 0600));
        fs::create_symlink(root / "target", at);
        break;
    }
}

TEST(HostLookup, Lpt1TakesLp0ThenUsbLp0AsTheTreeHasThem)
{
    struct Case {
        std::vector<Present> present;
        const char* device;
    };
    const Case cases[] = {
        {{}, "/dev/lp0"},
        {{{"dev/lp0", Entry::File}}, "/dev/lp0"},
        {{{"dev/usb/lp0", Entry::File}}, "/dev/usb/lp0"},
        {{{"dev/lp0", Entry::File}, {"dev/usb/lp0", Entry::File}}, "/dev/lp0"},
        {{{"dev/lp0", Entry::Directory}, {"dev/usb/lp0", Entry::File}}, "/dev/lp0"},
        {{{"dev/lp0", Entry::LinkToFile}, {"dev/usb/lp0", Entry::File}}, "/dev/lp0"},
        // A link to nothing is no device: the USB printer is taken.
        {{{"dev/lp0", Entry::DanglingLink}, {"dev/usb/lp0", Entry::File}}, "/dev/usb/lp0"},
        {{{"dev/usb/lp1", Entry::File}}, "/dev/lp0"},
        {{{"dev/usb", Entry::Directory}}, "/dev/lp0"},
    };
    for (const Case& c : cases) {
        const test::TempDirectory scratch("host-lookup");
        for (const Present& present : c.present)
            make(scratch.path(), present);
        HostLookup host = host_lookup(scratch.path());
        host.environment = [](const std::string&) { return std::nullopt; };
        const PortTarget target = resolve_port(PortName::Lpt1, host);
        EXPECT_EQ(target.kind, PortTarget::Kind::ParallelDevice);
        EXPECT_EQ(target.path, c.device) << c.present.size() << " entries, first "
                                         << (c.present.empty() ? "none" : c.present.front().path);
    }
}

TEST(HostLookup, TheRootOfTheSystemLooksAtThePathsThemselves)
{
    const HostLookup host = host_lookup();
    EXPECT_TRUE(host.exists("/dev/null"));
    EXPECT_FALSE(host.exists("/dev/no-such-device-here"));
    const test::TempDirectory scratch("host-lookup");
    EXPECT_TRUE(host.exists(scratch.path()));
    EXPECT_FALSE(host_lookup(scratch.path()).exists("/dev/null"));
}

}  // namespace
}  // namespace qv
