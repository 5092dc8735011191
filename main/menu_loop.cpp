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
// What the loop blanks after every key: the prompt row up to its answers.
constexpr int kBlankedAfterKey = 32;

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

// The menu's own keys: each sends its printer command at once and says
// nothing.
class CommandKeys final : public MenuKeys {
public:
    explicit CommandKeys(PortOpener& ports) : ports_(ports) {}

    std::string press(Console& console, PortName port, std::string_view key) override
    {
        const std::optional<std::string> command = command_for(console, key);
        if (command && !command->empty())
            send_command(ports_, port, *command, false);
        return {};
    }

private:
    PortOpener& ports_;
};

void show_message(Console& console, std::string_view message)
{
    move_to_prompt_line(console);
    console.write_text(message);
}

}  // namespace

void run_menu_loop(Console& console, PortOpener& ports, PortName port, MenuKeys& keys)
{
    std::string message(keys.hint());
    if (!message.empty())
        show_message(console, message);
    for (;;) {
        const std::string raw_key(1, static_cast<char>(console.get_key()));
        const std::string key = upper_case(raw_key);
        // Shown until the next key, which may ask on the same row.
        if (!message.empty())
            show_message(console, repeat_char(static_cast<int>(kPromptRoom), 32));
        message.clear();
        if (key.front() == kEsc)
            break;

        if (key.front() == kF1)
            // A job of its own, with the page ejected: under --defaults it
            // prints in the printer's new defaults.
            send_command(ports, port, kTestLine, true);
        else
            message = keys.press(console, port, key);

        show_message(console, repeat_char(kBlankedAfterKey, 32));
        if (!message.empty())
            show_message(console, message);
    }
    console.set_colour(7, 0);
    console.clear_screen();
}

int run_program(Console& console, PortOpener& ports, ReportOutput& output,
                std::string_view command_line_text, PrinterDefaults* defaults)
{
    if (defaults) {
        DefaultsKeys defaults_keys(*defaults);
        return run_program(console, ports, output, command_line_text, defaults_keys);
    }
    CommandKeys commands(ports);
    return run_program(console, ports, output, command_line_text, commands);
}

int run_program(Console& console, PortOpener& ports, ReportOutput& output, std::string_view command_line_text,
                MenuKeys& keys)
{
    StartupSettings settings;
    read_startup_options(command_line_text, settings);
    try {
        paint_menu(console, settings.colours);
        run_menu_loop(console, ports, settings.port, keys);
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
