#include "main/usage.h"

#include <string_view>

#include "base/error_code.h"

#ifndef QUORVANTELLE_VERSION
#error "QUORVANTELLE_VERSION is set by the build"
#endif

namespace qv {

namespace {

constexpr std::string_view kUsage =
    "Usage: quorvantelle [OPTIONS]\n"
    "Sets up a PCL 5 laser printer from one full-screen menu: each key sends its\n"
    "printer command at once.\n"
    "\n"
    "Options are single characters anywhere in the arguments, in either case:\n"
    "  M           grey on black instead of yellow on blue\n"
    "  1 to 4      send to COM1: to COM4: instead of LPT1: (the last digit wins)\n"
    "Anything else is ignored: \"quorvantelle -m2\" is monochrome on COM2:.\n"
    "These count only as whole arguments:\n"
    "  --status    ask the printer what it is and how it is, print a short report\n"
    "              and exit; the menu is not shown and the terminal not touched\n"
    "  --status DEST...\n"
    "              ask every printer named at once: socket://, ipp://, ipps://,\n"
    "              cups:QUEUE, cups: (the default queue), cups:* (every queue), a\n"
    "              device path (/dev/...), LPT1: or COM1: to COM4:; one block\n"
    "              each, headed Destination:, in order\n"
    "  --json      with --status: one JSON object a printer, a line each\n"
    "  --defaults  the menu, but E, F, G, H, O, P, Q and R set printer defaults\n"
    "              (with DEST...: of every printer named, at once)\n"
    "  --help      show this text and exit (status 0)\n"
    "  --version   show the version and exit (status 0)\n"
    "\n"
    "Keys (letters in either case):\n"
    "  A reset printer            B PCL mode             C HP-GL/2 mode\n"
    "  D initialize HP-GL/2       E, F portrait, landscape\n"
    "  G simplex                  H duplex, (L)ong or (S)hort edge\n"
    "  I, J left, right margin    K top margin           L page length\n"
    "  M, N 6, 8 lines per inch   O, P, Q Letter, Legal, #10 envelope\n"
    "  R number of copies         S, T, U Courier 12 cpi medium, bold, italic\n"
    "  V, W, X Courier 10 cpi     Y Line Printer 16.67 cpi\n"
    "  1 to 4 CG Times, 5 to 8 Univers: medium, bold, italic, bold italic\n"
    "  F1 test line and page eject                       Esc clear and exit\n"
    "Enter on an empty answer sends nothing (Esc only erases the answer).\n"
    "Ctrl+C at the menu does nothing; inside an answer it ends the program.\n"
    "\n"
    "Environment:\n"
    "  QUORVANTELLE_LPT1   LPT1:'s printer: a device (default /dev/lp0, else\n"
    "                      /dev/usb/lp0), socket://HOST[:PORT] (port 9100 by\n"
    "                      default), ipp://HOST[:PORT]/PATH or ipps://... (an\n"
    "                      IPP printer itself, port 631 by default; ippfind or\n"
    "                      lpstat -v name it) or cups:QUEUE (cups: for the\n"
    "                      default queue)\n"
    "  QUORVANTELLE_COM1 to QUORVANTELLE_COM4\n"
    "                      the serial ports' devices (default /dev/ttyS0 to 3)\n"
    "  QUORVANTELLE_NET_TIMEOUT\n"
    "                      seconds, 1 to 3600, for every network wait (default\n"
    "                      10 to look up and to connect, 30 for each transfer)\n"
    "  QUORVANTELLE_SNMP_COMMUNITY\n"
    "                      the SNMP community --status names to a socket://\n"
    "                      printer's agent, up to 255 characters (default public)\n"
    "  QUORVANTELLE_SNMP_PORT\n"
    "                      the agent's UDP port (default 161; 0 asks no agent)\n"
    "  CUPS_SERVER         the print spooler for cups: (as for lp)\n"
    "  CUPS_ENCRYPTION     TLS for cups: and ipp:// (as for lp; ipps:// always)\n"
    "  ESCDELAY            milliseconds a lone Esc is waited on (default 25)\n"
    "An empty variable counts as unset; the schemes match in either case.\n"
    "\n"
    "A printer device or serial port is held for exclusive use (flock) while a\n"
    "command goes out; one that is a terminal gets its own settings back after.\n"
    "A terminal smaller than 80 by 25 shows the top left of the screen. The\n"
    "terminal's modes, cursor and colours are given back on every way out,\n"
    "signals and crashes included.\n"
    "\n"
    "Settings that stick: a printer goes back to its own defaults at the end of\n"
    "every job, when a connection closes or its input has been idle for a few\n"
    "seconds, so a key of the normal menu lasts only until then, and the next\n"
    "document starts afresh. With --defaults a key stores the setting in the\n"
    "printer's memory instead (PJL DEFAULT), reads it back, and says on the prompt\n"
    "row whether the printer kept it; keys with no such default send nothing.\n"
    "\n"
    "Example of --status (network printers answer on the job's connection, local\n"
    "printers and serial ports on their device; a cups: queue reports what the\n"
    "spooler knows instead, an IPP printer what it says of itself):\n"
    "  $ QUORVANTELLE_LPT1=socket://printer quorvantelle --status\n"
    "  Printer: Example Laser 4050\n"
    "  Status: 00 READY (code 10001, online, from PJL)\n"
    "  Pages: 48213 (from PJL)\n"
    "  Defaults: ORIENTATION=PORTRAIT, PAPER=LETTER, COPIES=1, DUPLEX=OFF\n"
    "  Description: Example Laser 4050 network printer\n"
    "  Conditions: low toner\n"
    "  Supplies: Black Toner Cartridge (toner): 8% left\n"
    "A socket:// printer's SNMP agent is asked beside the job (v2c, else v1);\n"
    "one that does not answer loses only its lines. A printer that does not\n"
    "answer within 10 seconds (a network printer: its transfer limit), nor its\n"
    "agent, gives Device timeout; one that closes the connection without\n"
    "answering gives 24 too, with a line that says so.\n"
    "Without DEST... or --json, a failure's report line goes to the standard\n"
    "error, and the standard output holds reports only. After a port that would\n"
    "not open, in the menu and under --status, a line says what was tried, what\n"
    "the system said and what to do.\n"
    "\n"
    "Exit status:\n"
    "  0   Esc, the end of redirected input at the menu, or Ctrl+C in an answer;\n"
    "      --help, --version; --status with a report, even one with values the\n"
    "      printer left unknown; with several printers, a report from each (else\n"
    "      the status of the first, in the order given, that gave none)\n";


// After the failures' own statuses.
constexpr std::string_view kOtherStatuses =
    "  71  a closed standard input or output could not be opened on /dev/null\n"
    "  72  --status: this port cannot read the printer's answers\n"
    "  74  the report, the text or the lines of --defaults DEST... could not be\n"
    "      written to the standard output (a menu's failure report goes to the\n"
    "      standard error instead, with its own status)\n"
    "  76  --status: the printer sent 64 KiB, the most that is read, unanswered\n"
    "  128+n  ended by signal n: 129 SIGHUP, 130 SIGINT (--status only),\n"
    "      131 SIGQUIT, 138 SIGUSR1, 140 SIGUSR2, 141 SIGPIPE, 142 SIGALRM,\n"
    "      143 SIGTERM; one that comes while a command is being sent ends the\n"
    "      program once the command is through (not while the port opens, nor\n"
    "      in the --status or --defaults wait for answers: it ends at once)\n";

}  // namespace

InfoRequest info_request(int argc, const char* const argv[])
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help")
            return InfoRequest::Help;
        if (argument == "--version")
            return InfoRequest::Version;
    }
    return InfoRequest::None;
}

std::string usage_text()
{
    std::string text(kUsage);
    for (const auto& [code, message] : kErrorTexts) {
        const std::string number = std::to_string(static_cast<int>(code));
        text += "  " + number + std::string(4 - number.size(), ' ');
        text += message;
        text += '\n';
    }
    text += kOtherStatuses;
    return text;
}

std::string version_text() { return std::string("quorvantelle ") + QUORVANTELLE_VERSION + "\n"; }

}  // namespace qv
