#include "main/pjl_question.h"

#include <memory>

#include "pcl/pjl_job.h"

namespace qv {

PjlHearing ask_printer(AnsweringPortOpener& ports, PortName port, const PjlQuestion& question)
{
    std::vector<std::string> awaited{echo_command(question.token)};
    awaited.insert(awaited.end(), question.awaited.begin(), question.awaited.end());
    PjlHearing heard{PjlAnswerReader(question.token), ListenEnd::Silent, std::nullopt};
    const std::unique_ptr<AnsweringPort> open = ports.open_answering(port);
    heard.end = open->send_and_listen(question.job, [&](std::string_view bytes) {
        heard.answers.feed(bytes);
        return heard.answers.full() || heard.answers.has_answers_to(awaited);
    });
    if (question.with_device_id)
        heard.device_id = open->device_id();
    open->close();
    return heard;
}

}  // namespace qv
