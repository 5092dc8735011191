// A program running in a pane of a private tmux server, 80 by 25: keys are
// sent by tmux name, the screen is read back with capture-pane, colours
// included. The pane's shell records the terminal modes (stty -g) before
// and after the program, its process id, its exit status and what it wrote
// to standard error; a sanitizer report there fails the test.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/host_calls.h"
// What the panes are checked against.
#include "support/menu_rows.h"

namespace qv::test {

// One cell of a captured pane. Colours are terminal colour numbers (0 to 7,
// 8 to 15 for the bright ones, 16 up for the 256-colour palette); -1 is the
// terminal's default colour.
struct PaneCell {
    std::string text = " ";
    int foreground = -1;
    int background = -1;
    bool bold = false;
    bool blink = false;
};

struct PaneScreen {
    std::vector<std::string> lines;             // UTF-8, trailing spaces kept
    std::vector<std::vector<PaneCell>> cells;   // per line, per column
};

// capture-pane -e output as cells.
PaneScreen parse_pane_capture(const std::string& capture);

struct PaneRun {
    std::string program;
    std::vector<std::string> arguments;
    std::vector<std::pair<std::string, std::string>> environment;
    int columns = 80;
    int rows = 25;
    std::string term = "tmux-256color";
    // stty settings the pane's shell makes once, before the first run.
    std::string stty_settings;
    // Started again by restart() after it ends; in between, keys wait in
    // the terminal for the next run.
    bool restartable = false;
    // A sanitizer's report of a crash signal is what the test asks for.
    bool sanitizer_report_expected = false;
};

using std::chrono::milliseconds;
inline constexpr milliseconds kPaneWait{5000};

class TmuxSession {
public:
    // Starts the server and the program; throws std::runtime_error when
    // tmux cannot be run.
    explicit TmuxSession(const PaneRun& run);
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    // Keys by tmux name ("F7", "Home", "Escape", "C-c").
    void send_keys(const std::vector<std::string>& keys) const;
    // Text typed as it is.
    void send_text(const std::string& text) const;
    void resize(int columns, int rows) const;

    std::vector<std::string> capture() const;
    PaneScreen capture_with_colours() const;
    // A tmux format for the pane, such as "#{cursor_x} #{cursor_y}".
    std::string display(const std::string& format) const;

    // Polls the screen until the condition holds or the time is up;
    // returns the last screen seen and whether the condition held.
    std::pair<bool, std::vector<std::string>> wait_for_screen(
        const std::function<bool(const std::vector<std::string>&)>& condition, milliseconds limit = kPaneWait) const;

    // The program's process id, once it has started.
    std::optional<pid_t> program_pid(milliseconds limit = kPaneWait) const;
    // The shell's $? after the program: 128 + n for a signal n.
    std::optional<int> wait_for_exit(milliseconds limit = kPaneWait) const;
    // stty -g in the pane before the program started, and after it ended.
    std::string modes_before() const;
    std::string modes_after() const;
    // From now on, every byte the program writes to the pane is recorded
    // as it is, before tmux reads it.
    void record_output() const;
    // What has been recorded so far.
    std::string recorded_output() const;
    // Everything the program wrote to standard error, over all its runs.
    std::string program_errors() const;
    // Starts the program again in a restartable pane, once its run has
    // ended: the pid, status and modes are those of the new run from now.
    void restart() const;

private:
    std::string tmux(const std::vector<std::string>& arguments, bool must_succeed = true) const;
    std::string target() const;
    std::string file(const std::string& name) const;

    std::string socket_;
    // Holds the pane's script and what the pane's shell records.
    TempDirectory directory_;
    bool sanitizer_report_expected_ = false;
};

// The program under test.

// The real program in a fresh pane, once it has painted its menu; throws
// std::runtime_error when it does not.
std::unique_ptr<TmuxSession> start_quorvantelle(std::vector<std::string> arguments = {},
                                                std::vector<std::pair<std::string, std::string>> environment = {},
                                                std::string term = "tmux-256color");

}  // namespace qv::test
