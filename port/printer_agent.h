// A network printer's management agent (SNMP), asked beside the PJL job:
// the values it gave, as it gave them, bounded but not yet read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qv {

// The longest text kept of one value: the MIBs' texts are at most 255 octets.
inline constexpr std::size_t kMaxAgentText = 255;
// The most sub-identifiers kept of an object identifier (SNMP's own limit).
inline constexpr std::size_t kMaxAgentOidLength = 128;

using AgentOid = std::vector<std::uint32_t>;

// One variable binding of an answer.
struct AgentValue {
    enum class Kind {
        Number,   // INTEGER, Counter32, Gauge32, TimeTicks, Counter64 (held at the int64 range)
        Text,     // OCTET STRING
        Missing,  // no such object or instance, the end of the agent's view, or a type not read
    };
    AgentOid oid;
    Kind kind = Kind::Missing;
    std::int64_t number = 0;
    std::string text;
    bool operator==(const AgentValue&) const = default;
};

// What came back: whether the agent answered at all, and its values; where
// it could not even be asked, a line saying why.
struct AgentAnswers {
    bool answered = false;
    std::vector<AgentValue> values;
    std::string advice;
};

// A question put to the agent in the background when the port was opened.
class AgentQuery {
public:
    virtual ~AgentQuery() = default;
    // Waits for the agent, at most until the network limit since the
    // question began.
    virtual AgentAnswers answers() = 0;
};

}  // namespace qv
