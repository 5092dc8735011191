#include "main/menu_loop.h"

#include <optional>
#include <string>

#include "base/ascii_text.h"
#include "main/defaults_menu.h"
#include "pcl/duplex_command.h"
#include "pcl/fixed_commands.h"
#include "pcl/numeric_commands.h"
#include "pcl/typeface_commands.h"
#include "port/printer_channel.h"
#include "screen/line_editor.h"
#include "screen/menu_screen.h"
#include "screen/prompt_line.h"

namespace qv {

namespace {

constexpr char kEsc = 27;
constexpr char kF1 = ';';

// The command for an upper-case key from the builder it belongs to; the
// builders' key sets do not overlap.
std::optional<std::string> command_for(Console& console, std::string_view key)
{
    if (auto command = fixed_command(key))
        return command;
    if (auto command = duplex_command(console, key))
        return command;
    if (auto command = numeric_command(console, key))
        return command;
    return typeface_command(console, key);
}

}  // namespace

void run_menu_loop(Console& console, PortOpener& ports, const StartupSettings& settings)
{
    for (;;) {
        const std::string raw_key(1, static_cast<char>(console.get_key()));
        const std::string key = upper_case(raw_key);
        if (key.front() == kEsc)
            break;

        std::optional<std::string> command;
        if (key.front() == kF1)
            command = std::string(kTestLine);
        else
            command = command_for(console, key);

        if (command && !command->empty())
            send_command(ports, settings.port, *command, raw_key.front() == kF1);

        move_to_prompt_line(console);
        console.write_text(repeat_char(32, 32));
    }
    console.set_colour(7, 0);
    console.clear_screen();
}

int run_program(Console& console, PortOpener& ports, ReportOutput& output,
                std::string_view command_line_text, PrinterDefaults* defaults)
{
    StartupSettings settings;
    read_startup_options(command_line_text, settings);
    try {
        paint_menu(console, settings.colours);
        if (defaults)
            run_defaults_loop(console, ports, settings, *defaults);
        else
            run_menu_loop(console, ports, settings);
        console.flush();
        return 0;
    } catch (const FatalError& error) {
        return report_fatal_error(error, console, output);
    } catch (const InputEnded&) {
        // The menu stays on the screen as it is.
        console.flush();
        return 0;
    } catch (const BreakRequested&) {
        // "*Break*" stands where the cursor was; nothing is cleared.
        console.flush();
        return 0;
    }
}

}  // namespace qv
