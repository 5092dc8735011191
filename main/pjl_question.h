// Asking a printer that answers: one PJL job on one opening of the port,
// and our answers read from what comes back. --status and --defaults each
// build their job and read the answers; the asking is the same for both.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pcl/pjl_answers.h"
#include "port/answering_port.h"

namespace qv {

struct PjlQuestion {
    std::string token;  // what the job's ECHO carries
    std::string job;
    // The command lines whose answers are waited for, after our ECHO's.
    std::vector<std::string> awaited;
    // The port's IEEE 1284 device ID is read too, where it gives one.
    bool with_device_id = false;
};

struct PjlHearing {
    PjlAnswerReader answers;
    ListenEnd end = ListenEnd::Silent;
    std::optional<std::string> device_id;
};

// A question whose job is out and whose answers are still to come, so
// that several printers' answers can be awaited at once.
class PjlAsking {
public:
    // Opens the port and hands the job over; throws FatalError when the
    // port cannot be opened or the job not handed over.
    PjlAsking(AnsweringPortOpener& ports, PortName port, const PjlQuestion& question);
    // Hands the job over on a port already open; throws FatalError when it
    // cannot be handed over (the port is closed again).
    PjlAsking(std::unique_ptr<AnsweringPort> port, const PjlQuestion& question);
    ~PjlAsking();
    // Its port's listening feeds it where it is.
    PjlAsking(const PjlAsking&) = delete;
    PjlAsking& operator=(const PjlAsking&) = delete;

    AnsweringPort& port() { return *port_; }
    // Takes what comes back; true once every awaited answer is there, or
    // the reader's bound is reached.
    bool take(std::string_view bytes);
    // What was heard, once listening ended with `end`; closes the port.
    PjlHearing heard(ListenEnd end);

private:
    std::unique_ptr<AnsweringPort> port_;
    std::vector<std::string> awaited_;
    PjlAnswerReader answers_;
    bool with_device_id_;
};

// Opens the port, hands the job over, and feeds what comes back to the
// reader until it has every awaited answer, the port's limit passes, or
// the reader's bound is reached; the port is closed again in every case.
// Throws FatalError when the port cannot be opened or the job not handed
// over.
PjlHearing ask_printer(AnsweringPortOpener& ports, PortName port, const PjlQuestion& question);

}  // namespace qv
