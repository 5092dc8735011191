// The PJL answer reader fed any bytes in any chunks, as a printer (or
// whatever stands behind the port) may send them. It never holds more than
// its bounds, the chunks never change what it reads, and nothing that came
// before our echo is ever taken for an answer: with any bytes in front of
// the echo, the reader keeps exactly what it keeps without them. The same
// bytes as a device ID, and every value as the report shows it, are
// checked too: the shown text has no control character left, and the
// prompt row's message after a defaults job fits its row.
//
// Input: four bytes for the token's random number, one for the length of
// the part in front of the echo (times 16), one for the chunk size, then
// the bytes.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "main/defaults_menu.h"
#include "main/printer_text.h"
#include "pcl/device_id.h"
#include "pcl/pjl_answers.h"
#include "pcl/pjl_job.h"
#include "screen/cp437.h"

namespace {

using qv::PjlAnswerReader;
using qv::fuzz::require;
using qv::fuzz::visible;

void check_bounds(const PjlAnswerReader& reader)
{
    require(reader.held() <= qv::kMaxPjlLine * (qv::kMaxPjlAnswerLines + 2), "what is held stays bounded");
    require(reader.answers().size() <= qv::kMaxPjlAnswers, "answers kept stay bounded");
    for (const qv::PjlAnswer& answer : reader.answers()) {
        require(answer.command.size() <= qv::kMaxPjlLine, "a command line stays bounded");
        require(answer.lines.size() <= qv::kMaxPjlAnswerLines, "an answer's lines stay bounded");
        for (const std::string& line : answer.lines)
            require(line.size() <= qv::kMaxPjlLine, "a line stays bounded");
    }
}

void check_shown(const std::string& text)
{
    const std::string shown = qv::escaped_printer_text(text, qv::kMaxPjlValue);
    require(shown.size() <= 4 * qv::kMaxPjlValue + 3, "shown text stays bounded");
    require(std::all_of(shown.begin(), shown.end(), [](char c) { return c >= 0x20 && c < 0x7F; }),
            "shown text has no control character", [&] { return visible(shown); });
    // As a UTF-8 terminal gets it: valid UTF-8, still without a C0 or C1
    // control.
    const std::string for_utf8 = qv::utf8_shown(shown);
    require(for_utf8.size() <= shown.size(), "UTF-8 shown text is no longer");
    std::string_view utf8 = for_utf8;
    while (!utf8.empty()) {
        const qv::Utf8Character c = qv::decode_utf8(utf8);
        require(c.status == qv::Utf8Character::Status::Complete, "UTF-8 shown text is valid UTF-8",
                [&] { return visible(std::string(utf8)); });
        require(c.character >= 0xA0 || (c.character >= 0x20 && c.character < 0x7F),
                "UTF-8 shown text has no control character", [&] { return visible(std::string(utf8)); });
        utf8.remove_prefix(c.length);
    }
}

void check_values(const PjlAnswerReader& reader)
{
    for (const qv::PjlValue& value :
         {qv::printer_id(reader), qv::page_count(reader), qv::printer_status(reader).display,
          qv::default_value(reader, "COPIES")}) {
        require(value.text.size() <= qv::kMaxPjlValue, "a value stays bounded");
        require(value.state == qv::PjlValue::State::Known || value.text.empty(), "only a known value has text");
        check_shown(value.text);
    }
}

PjlAnswerReader read_in_chunks(const std::string& token, std::string_view bytes, std::size_t chunk)
{
    PjlAnswerReader reader(token);
    while (!bytes.empty()) {
        const std::size_t size = std::min(chunk, bytes.size());
        reader.feed(bytes.substr(0, size));
        bytes.remove_prefix(size);
        check_bounds(reader);
    }
    return reader;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    qv::fuzz::FuzzInput in(data, size);
    std::uint32_t random = 0;
    for (int i = 0; i < 4; ++i)
        random = (random << 8) | in.byte();
    const std::string token = qv::echo_token(1766530000, random);
    const std::size_t front_size = std::size_t{in.byte()} * 16;
    const std::size_t chunk = std::size_t{in.byte()} + 1;
    const std::string_view rest = in.rest();

    // Any bytes at all, whole and in chunks.
    PjlAnswerReader whole(token);
    whole.feed(rest);
    check_bounds(whole);
    check_values(whole);
    const PjlAnswerReader chunked = read_in_chunks(token, rest, chunk);
    require(chunked.answers() == whole.answers(), "the chunks do not change the answers", [&] { return visible(rest); });
    require(chunked.echo_seen() == whole.echo_seen(), "the chunks do not change the echo");

    // The same bytes split into a part in front of our echo and a part
    // after it, with no line end between them. The front cannot hold our
    // token (it has no Q): whatever it is, even a line cut off, the reader
    // keeps what it keeps from the echo on alone.
    std::string front(rest.substr(0, std::min(front_size, rest.size())));
    std::replace(front.begin(), front.end(), 'Q', 'Z');
    std::replace(front.begin(), front.end(), 'q', 'z');
    const std::string after = "@PJL ECHO " + token + "\r\n\f" + std::string(rest.substr(front.size()));
    const std::string stream = front + after;
    if (stream.size() <= qv::kMaxPjlBytes) {
        const PjlAnswerReader with_front = read_in_chunks(token, stream, chunk);
        PjlAnswerReader alone(token);
        alone.feed(after);
        require(with_front.echo_seen(), "our echo is found after any bytes");
        require(with_front.answers() == alone.answers(), "nothing from before the echo is an answer",
                [&] { return visible(stream); });
    }

    // What the prompt row would say after a defaults job: one of the
    // messages, fitting the row, with no control character.
    const std::vector<qv::PjlSetting> settings{{"DUPLEX", "ON"}, {"BINDING", "LONGEDGE"}, {"COPIES", "12"}};
    for (const PjlAnswerReader* reader : {static_cast<const PjlAnswerReader*>(&whole), &chunked}) {
        const std::string message = qv::defaults_message(*reader, settings, true);
        require(message.size() <= qv::kPromptRoom, "the message fits the prompt row", [&] { return visible(message); });
        require(std::all_of(message.begin(), message.end(), [](char c) { return c >= 0x20 && c < 0x7F; }),
                "the message has no control character", [&] { return visible(message); });
        require(message == "Printer default saved" || message == "Printer default sent" ||
                    message == "Printer has no such default" || message.starts_with("Printer kept "),
                "the message is one of the four", [&] { return visible(message); });
    }

    // The bytes as an IEEE 1284 device ID.
    const qv::DeviceId id = qv::parse_device_id(rest);
    check_shown(id.maker);
    check_shown(id.model);
    require(id.languages.size() <= qv::kMaxDeviceId, "languages stay bounded");
    (void)qv::lists_pcl(id);
    return 0;
}
