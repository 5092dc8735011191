// quorvantelle --defaults DEST...: the same menu, each key's defaults job
// sent to every printer named, and on the way out a line for each printer
// saying what it kept.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "main/defaults_menu.h"
#include "main/menu_keys.h"
#include "port/answering_port.h"

namespace qv {

struct DefaultsPrinter {
    std::string destination;  // as given
    PortName port;            // the port that reaches it through `defaults`
    PrinterDefaults defaults;
    std::string last_said{};  // what its last job's answers said
};

// The prompt row after a key: "Printer default saved" when every printer
// saved it, else how many did.
std::string fleet_defaults_message(std::size_t saved, std::size_t printers);

class FleetDefaultsKeys final : public MenuKeys {
public:
    // Network printers' answers are awaited through `together`.
    FleetDefaultsKeys(std::vector<DefaultsPrinter> printers, AnswersTogether& together)
        : printers_(std::move(printers)), together_(together)
    {
    }

    std::string_view hint() const override { return kDefaultsHint; }
    // A key with a printer default sends its job to every printer: those
    // on the network at once (kMostAskedAtOnce at a time), their
    // connections made together, each job sent in turn and then all their
    // answers awaited together; printer devices and serial ports one after
    // the other. A printer that cannot take it says why in its line and
    // keeps none of the others from theirs.
    std::string press(Console& console, PortName port, std::string_view key) override;

    // One line a printer, in the order given: "DEST: " and what its last
    // job's answers said, or that it was sent none.
    std::string leaving_lines() const;

private:
    void ask_together(std::span<DefaultsPrinter* const> printers, std::span<const PjlSetting> settings);

    std::vector<DefaultsPrinter> printers_;
    AnswersTogether& together_;
};

}  // namespace qv
