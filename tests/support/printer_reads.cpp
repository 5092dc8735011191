#include "support/printer_reads.h"

namespace qv::test {

std::string read_at_least(PtyDevice& printer, std::size_t count, std::chrono::milliseconds limit)
{
    using namespace std::chrono_literals;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::string bytes;
    while (bytes.size() < count && std::chrono::steady_clock::now() < deadline)
        bytes += printer.read_all(20ms);
    return bytes + printer.read_all(50ms);
}

}  // namespace qv::test
