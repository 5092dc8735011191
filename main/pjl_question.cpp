#include "main/pjl_question.h"

#include "pcl/pjl_job.h"

namespace qv {

namespace {

std::vector<std::string> awaited_lines(const PjlQuestion& question)
{
    std::vector<std::string> awaited{echo_command(question.token)};
    awaited.insert(awaited.end(), question.awaited.begin(), question.awaited.end());
    return awaited;
}

}  // namespace

PjlAsking::PjlAsking(AnsweringPortOpener& ports, PortName port, const PjlQuestion& question)
    : PjlAsking(ports.open_answering(port), question)
{
}

PjlAsking::PjlAsking(std::unique_ptr<AnsweringPort> port, const PjlQuestion& question)
    : port_(std::move(port)),
      awaited_(awaited_lines(question)),
      answers_(question.token),
      with_device_id_(question.with_device_id)
{
    try {
        port_->send(question.job);
    } catch (...) {
        port_->close();
        throw;
    }
}

PjlAsking::~PjlAsking()
{
    if (port_)
        port_->close();
}

bool PjlAsking::take(std::string_view bytes)
{
    answers_.feed(bytes);
    return answers_.full() || answers_.has_answers_to(awaited_);
}

PjlHearing PjlAsking::heard(ListenEnd end)
{
    PjlHearing hearing{std::move(answers_), end, std::nullopt};
    if (with_device_id_)
        hearing.device_id = port_->device_id();
    port_->close();
    port_.reset();
    return hearing;
}

PjlHearing ask_printer(AnsweringPortOpener& ports, PortName port, const PjlQuestion& question)
{
    PjlAsking asking(ports, port, question);
    const ListenEnd end = asking.port().listen([&](std::string_view bytes) { return asking.take(bytes); });
    return asking.heard(end);
}

}  // namespace qv
