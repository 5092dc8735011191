#include "network/printer_agent_session.h"

#include <poll.h>
#include <sys/select.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "mib/printer_mib.h"
#include "network/snmp_library.h"

namespace qv {

namespace {

using Clock = std::chrono::steady_clock;

// A request unanswered this long is sent again (UDP may lose either way).
constexpr std::chrono::milliseconds kResendAfter{1000};
constexpr std::chrono::milliseconds kLookForStop{50};
// Whatever the agent sends, no more values than these are kept.
constexpr std::size_t kMaxValues = 512;

constexpr std::string_view kTooManyFilesAdvice =
    "the printer's SNMP agent was not asked: the program has too many files open for net-snmp";

AgentValue value_of(const netsnmp_variable_list& variable)
{
    AgentValue value;
    const std::size_t length = std::min<std::size_t>(variable.name_length, kMaxAgentOidLength);
    for (std::size_t i = 0; i < length; ++i)
        value.oid.push_back(static_cast<std::uint32_t>(
            std::min<oid>(variable.name[i], std::numeric_limits<std::uint32_t>::max())));
    switch (variable.type) {
    case ASN_INTEGER:
        value.kind = AgentValue::Kind::Number;
        value.number = *variable.val.integer;
        break;
    case ASN_COUNTER:
    case ASN_GAUGE:
    case ASN_TIMETICKS:
        value.kind = AgentValue::Kind::Number;
        value.number = static_cast<std::uint32_t>(*variable.val.integer);
        break;
    case ASN_COUNTER64: {
        const std::uint64_t wide = (std::uint64_t{variable.val.counter64->high} << 32) |
                                   static_cast<std::uint32_t>(variable.val.counter64->low);
        value.kind = AgentValue::Kind::Number;
        value.number = static_cast<std::int64_t>(
            std::min<std::uint64_t>(wide, std::numeric_limits<std::int64_t>::max()));
        break;
    }
    case ASN_OCTET_STR:
        value.kind = AgentValue::Kind::Text;
        value.text.assign(reinterpret_cast<const char*>(variable.val.string),
                          std::min<std::size_t>(variable.val_len, kMaxAgentText));
        break;
    default:
        break;  // no such object or instance, the end of the view, a type not read
    }
    return value;
}

struct Reply {
    std::vector<AgentValue> values;
    long error_status = 0;
    long error_index = 0;
};

// One session with the agent at one SNMP version.
class AgentSession {
public:
    enum class Outcome { Answered, Silent, Refused };

    AgentSession(const SnmpLibrary& snmp, const std::string& peer, long version, const std::string& community,
                 const std::atomic<bool>* stop)
        : snmp_(snmp), community_(community), stop_(stop)
    {
        netsnmp_session settings;
        snmp_.snmp_sess_init(&settings);
        settings.peername = const_cast<char*>(peer.c_str());
        settings.version = version;
        settings.community = reinterpret_cast<u_char*>(community_.data());
        settings.community_len = community_.size();
        settings.retries = 0;
        settings.timeout = std::numeric_limits<int>::max();  // the loop below keeps the time
        handle_ = snmp_.snmp_sess_open(&settings);
        if (handle_)
            connect_socket();
    }
    ~AgentSession()
    {
        if (handle_)
            snmp_.snmp_sess_close(handle_);
    }
    AgentSession(const AgentSession&) = delete;
    AgentSession& operator=(const AgentSession&) = delete;

    bool opened() const { return handle_ != nullptr; }
    // The library reads a session through select(2)'s fd_set, which holds
    // no descriptor from FD_SETSIZE on.
    bool readable_by_the_library() const { return socket() >= 0 && socket() < FD_SETSIZE; }

    // Sends the request (again every kResendAfter) until an answer to it
    // comes, the host refuses, or the deadline passes.
    Outcome exchange(int command, const std::vector<AgentOid>& oids, Clock::time_point deadline, Reply& reply)
    {
        waiting_.clear();
        reply_ = &reply;
        answered_ = false;
        Clock::time_point resend = Clock::now();
        while (!answered_) {
            const Clock::time_point now = Clock::now();
            if (now >= deadline || (stop_ && stop_->load()))
                return Outcome::Silent;
            if (now >= resend) {
                if (!send(command, oids))
                    return Outcome::Silent;
                resend = now + kResendAfter;
            }
            // Looked at again every kLookForStop, so that a query whose
            // answers are no longer wanted ends soon.
            const auto wait = std::chrono::ceil<std::chrono::milliseconds>(
                std::min({deadline, resend, now + kLookForStop}) - now);
            pollfd ready{socket(), POLLIN, 0};
            const int polled = ::poll(&ready, 1, static_cast<int>(wait.count()));
            if (polled < 0 && errno != EINTR)
                return Outcome::Silent;
            if (polled <= 0)
                continue;
            if (ready.revents & POLLERR) {
                int error = 0;
                socklen_t size = sizeof error;
                ::getsockopt(socket(), SOL_SOCKET, SO_ERROR, &error, &size);
                if (error == ECONNREFUSED)
                    return Outcome::Refused;
            }
            if (ready.revents & POLLIN) {
                fd_set readable;
                FD_ZERO(&readable);
                FD_SET(socket(), &readable);
                snmp_.snmp_sess_read(handle_, &readable);
            }
        }
        return Outcome::Answered;
    }

private:
    int socket() const { return snmp_.snmp_sess_transport(handle_)->sock; }

    // A connected socket hears the host's "port unreachable", so a printer
    // without an agent costs no wait; and it takes answers from the agent's
    // address alone.
    void connect_socket()
    {
        const netsnmp_transport* transport = snmp_.snmp_sess_transport(handle_);
        if (!transport || !transport->remote || transport->remote_length < static_cast<int>(sizeof(sa_family_t)))
            return;
        const auto* address = static_cast<const sockaddr*>(transport->remote);
        const bool whole = (address->sa_family == AF_INET && transport->remote_length >= static_cast<int>(sizeof(sockaddr_in))) ||
                           (address->sa_family == AF_INET6 && transport->remote_length >= static_cast<int>(sizeof(sockaddr_in6)));
        if (whole)
            ::connect(transport->sock, address, static_cast<socklen_t>(transport->remote_length));
    }

    bool send(int command, const std::vector<AgentOid>& oids)
    {
        netsnmp_pdu* pdu = snmp_.snmp_pdu_create(command);
        if (!pdu)
            return false;
        for (const AgentOid& name : oids) {
            std::vector<oid> wide(name.begin(), name.end());
            snmp_.snmp_add_null_var(pdu, wide.data(), wide.size());
        }
        const int request = snmp_.snmp_sess_async_send(handle_, pdu, &AgentSession::on_response, this);
        if (request == 0) {
            snmp_.snmp_free_pdu(pdu);
            return false;
        }
        waiting_.push_back(request);
        return true;
    }

    static int on_response(int operation, netsnmp_session*, int request, netsnmp_pdu* pdu, void* self)
    {
        auto& session = *static_cast<AgentSession*>(self);
        const bool ours = std::find(session.waiting_.begin(), session.waiting_.end(), request) != session.waiting_.end();
        if (operation != NETSNMP_CALLBACK_OP_RECEIVED_MESSAGE || !pdu || !ours || session.answered_)
            return 1;
        Reply& reply = *session.reply_;
        reply.error_status = pdu->errstat;
        reply.error_index = pdu->errindex;
        for (const netsnmp_variable_list* variable = pdu->variables; variable; variable = variable->next_variable)
            if (reply.values.size() < kMaxValues)
                reply.values.push_back(value_of(*variable));
        session.answered_ = true;
        return 1;
    }

    const SnmpLibrary& snmp_;
    std::string community_;
    const std::atomic<bool>* stop_;
    void* handle_ = nullptr;
    std::vector<int> waiting_;
    Reply* reply_ = nullptr;
    bool answered_ = false;
};

// A GET or GETNEXT answered value by value: an SNMPv1 agent refuses a whole
// request for one name it lacks (noSuchName, with its place), so that name
// is taken out and the rest asked again.
AgentSession::Outcome ask(AgentSession& session, int command, std::vector<AgentOid> oids,
                          Clock::time_point deadline, std::vector<std::optional<AgentValue>>& answers)
{
    std::vector<std::size_t> places(oids.size());
    for (std::size_t i = 0; i < places.size(); ++i)
        places[i] = i;
    answers.assign(oids.size(), std::nullopt);
    while (!oids.empty()) {
        Reply reply;
        const AgentSession::Outcome outcome = session.exchange(command, oids, deadline, reply);
        if (outcome != AgentSession::Outcome::Answered)
            return outcome;
        if (reply.error_status == SNMP_ERR_NOERROR) {
            for (std::size_t i = 0; i < std::min(reply.values.size(), oids.size()); ++i)
                answers[places[i]] = std::move(reply.values[i]);
            return outcome;
        }
        const long failed = reply.error_index - 1;
        if (reply.error_status != SNMP_ERR_NOSUCHNAME || failed < 0 || failed >= static_cast<long>(oids.size()))
            return outcome;
        oids.erase(oids.begin() + failed);
        places.erase(places.begin() + failed);
    }
    return AgentSession::Outcome::Answered;
}

std::string peer_name(const std::string& host, std::uint16_t port)
{
    const bool ipv6 = host.find(':') != std::string::npos;
    return (ipv6 ? "udp6:[" + host + "]" : "udp:" + host) + ":" + std::to_string(port);
}

void keep(std::vector<AgentValue>& kept, const std::vector<std::optional<AgentValue>>& answers)
{
    for (const std::optional<AgentValue>& answer : answers)
        if (answer && kept.size() < kMaxValues)
            kept.push_back(*answer);
}

// The supplies table, its columns walked side by side, a row per request;
// a column ends where the agent leaves it or fails to move on.
void walk_supplies(AgentSession& session, Clock::time_point deadline, std::vector<AgentValue>& kept)
{
    std::vector<AgentOid> columns;
    for (const OidPrefix column : kSupplyColumns)
        columns.push_back(to_oid(column));
    std::vector<AgentOid> next = columns;
    for (std::size_t row = 0; row <= kMaxMarkerSupplies && !next.empty(); ++row) {
        std::vector<std::optional<AgentValue>> answers;
        if (ask(session, SNMP_MSG_GETNEXT, next, deadline, answers) != AgentSession::Outcome::Answered)
            return;
        std::vector<AgentOid> still_columns;
        std::vector<AgentOid> still_next;
        for (std::size_t i = 0; i < next.size(); ++i) {
            const std::optional<AgentValue>& answer = answers[i];
            if (!answer || answer->kind == AgentValue::Kind::Missing || !is_under(answer->oid, columns[i]) ||
                answer->oid <= next[i])
                continue;
            if (kept.size() < kMaxValues)
                kept.push_back(*answer);
            still_columns.push_back(columns[i]);
            still_next.push_back(answer->oid);
        }
        columns = std::move(still_columns);
        next = std::move(still_next);
    }
}

// The first question, which also finds the version the agent speaks.
std::vector<AgentOid> first_question()
{
    return {{1, 3, 6, 1, 2, 1, 1, 1}, to_oid(mib::kHrPrinterStatus), to_oid(mib::kHrPrinterDetectedErrorState),
            to_oid(mib::kPrtMarkerLifeCount)};
}
}  // namespace

AgentAnswers ask_printer_agent(const std::string& host, const AgentSettings& settings, Clock::time_point deadline,
                               const std::atomic<bool>* stop)
{
    const SnmpLibrary* snmp = snmp_library();
    if (!snmp)
        return {false, {}, std::string(kSnmpMissingAdvice)};
    const std::string peer = peer_name(host, settings.port);

    // v2c for the first half of the time; an agent silent to it may speak v1.
    const Clock::time_point v2c_deadline = Clock::now() + (deadline - Clock::now()) / 2;
    std::optional<AgentSession> session;
    std::vector<std::optional<AgentValue>> first;
    bool answered = false;
    for (const long version : {SNMP_VERSION_2c, SNMP_VERSION_1}) {
        session.emplace(*snmp, peer, version, settings.community, stop);
        if (!session->opened())
            return {};
        if (!session->readable_by_the_library())
            return {false, {}, std::string(kTooManyFilesAdvice)};
        const AgentSession::Outcome outcome = ask(*session, SNMP_MSG_GETNEXT, first_question(),
                                                  version == SNMP_VERSION_2c ? v2c_deadline : deadline, first);
        if (outcome == AgentSession::Outcome::Refused)
            return {};
        if (outcome == AgentSession::Outcome::Answered) {
            answered = true;
            break;
        }
    }
    if (!answered)
        return {};

    AgentAnswers answers;
    answers.answered = true;
    keep(answers.values, first);
    AgentOid device_status = to_oid(mib::kHrDeviceStatus);
    device_status.push_back(printer_device_index(answers.values));
    std::vector<std::optional<AgentValue>> status;
    if (ask(*session, SNMP_MSG_GET, {device_status}, deadline, status) == AgentSession::Outcome::Answered)
        keep(answers.values, status);
    walk_supplies(*session, deadline, answers.values);
    return answers;
}

}  // namespace qv
