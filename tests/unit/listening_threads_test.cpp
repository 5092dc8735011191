// Several ports opened and their answers awaited at once: every port is
// opened and listened on while the others are, never more at a time than
// the bound, and a port whose opening or listening fails gives its failure
// back in its own place.

#include "process/listening_threads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "base/fatal_error.h"

namespace qv {
namespace {

using namespace std::chrono_literals;

// Holds each listening until `size` of them have come to it, as a
// barrier, and counts how many were listening at once. It gives up after
// a generous bound, so that ports listened on one after the other fail the
// test instead of hanging it.
class Meeting {
public:
    explicit Meeting(std::size_t size) : size_(size) {}

    void attend()
    {
        std::unique_lock lock(mutex_);
        most_at_once_ = std::max(most_at_once_, ++listening_);
        const int round = round_;
        if (++arrived_ == size_) {
            arrived_ = 0;
            ++round_;
            met_.notify_all();
        } else if (!met_.wait_for(lock, 5s, [&] { return round_ != round; })) {
            ++missed_;
        }
        --listening_;
    }
    std::size_t most_at_once() const { return most_at_once_; }
    int missed() const { return missed_; }

private:
    std::size_t size_;
    std::mutex mutex_;
    std::condition_variable met_;
    std::size_t listening_ = 0;
    std::size_t arrived_ = 0;
    std::size_t most_at_once_ = 0;
    int round_ = 0;
    int missed_ = 0;
};

class MeetingPort final : public AnsweringPort {
public:
    MeetingPort(Meeting& meeting, ListenEnd end) : meeting_(meeting), end_(end) {}
    void send(std::string_view) override {}
    ListenEnd listen(const AnswerFeed& feed) override
    {
        ++listened;
        meeting_.attend();
        if (fails)
            port_failed(ErrorCode::DeviceTimeout);
        feed("@PJL ECHO\r\n\f");
        return end_;
    }
    void close() noexcept override {}

    int listened = 0;
    bool fails = false;

private:
    Meeting& meeting_;
    ListenEnd end_;
};

struct Listened {
    std::vector<MeetingPort> ports;
    std::vector<AwaitedAnswers> awaited;
    std::vector<std::string> heard;
};

Listened listen_together(Meeting& meeting, std::size_t count, std::size_t most_at_once)
{
    Listened listened;
    listened.ports.reserve(count);
    listened.heard.resize(count);
    for (std::size_t index = 0; index < count; ++index)
        listened.ports.emplace_back(meeting, index % 2 ? ListenEnd::Silent : ListenEnd::Complete);
    for (std::size_t index = 0; index < count; ++index)
        listened.awaited.push_back({&listened.ports[index], [&heard = listened.heard[index]](std::string_view bytes) {
                                        heard += bytes;
                                        return false;
                                    }});
    ListeningThreads(most_at_once).listen_all(listened.awaited);
    return listened;
}

TEST(ListeningThreads, EveryPortIsListenedOnWhileTheOthersAre)
{
    Meeting meeting(3);
    const Listened listened = listen_together(meeting, 3, 16);
    EXPECT_EQ(meeting.missed(), 0);
    EXPECT_EQ(meeting.most_at_once(), 3u);
    for (std::size_t index = 0; index < 3; ++index) {
        EXPECT_EQ(listened.ports[index].listened, 1);
        EXPECT_EQ(listened.heard[index], "@PJL ECHO\r\n\f");
        EXPECT_EQ(listened.awaited[index].end, index % 2 ? ListenEnd::Silent : ListenEnd::Complete);
        EXPECT_FALSE(listened.awaited[index].failure);
    }
}

TEST(ListeningThreads, NeverMoreAtOnceThanTheBoundAndEveryPortOnce)
{
    Meeting meeting(2);
    const Listened listened = listen_together(meeting, 6, 2);
    EXPECT_EQ(meeting.missed(), 0);
    EXPECT_EQ(meeting.most_at_once(), 2u);
    for (const MeetingPort& port : listened.ports)
        EXPECT_EQ(port.listened, 1);
}

TEST(ListeningThreads, AFailedListeningIsThatPortsOwnAndTheOthersAreStillHeard)
{
    Meeting meeting(3);
    Listened listened;
    listened.ports.reserve(3);
    for (int index = 0; index < 3; ++index)
        listened.ports.emplace_back(meeting, ListenEnd::Complete);
    listened.ports[1].fails = true;
    for (MeetingPort& port : listened.ports)
        listened.awaited.push_back({&port, [](std::string_view) { return true; }});
    ListeningThreads(16).listen_all(listened.awaited);
    EXPECT_EQ(meeting.missed(), 0);
    EXPECT_FALSE(listened.awaited[0].failure);
    EXPECT_FALSE(listened.awaited[2].failure);
    EXPECT_EQ(listened.awaited[2].end, ListenEnd::Complete);
    ASSERT_TRUE(listened.awaited[1].failure);
    try {
        std::rethrow_exception(listened.awaited[1].failure);
    } catch (const FatalError& error) {
        EXPECT_EQ(error.code(), ErrorCode::DeviceTimeout);
    }
}

TEST(ListeningThreads, EveryPortIsOpenedWhileTheOthersAreAndAFailedOpeningIsThatPortsOwn)
{
    Meeting meeting(3);
    Meeting unused(1);
    std::vector<AwaitedOpening> openings;
    for (int index = 0; index < 3; ++index)
        openings.push_back({[&meeting, &unused, index]() -> std::unique_ptr<AnsweringPort> {
            meeting.attend();
            if (index == 1)
                port_failed(ErrorCode::DeviceTimeout);
            return std::make_unique<MeetingPort>(unused, ListenEnd::Complete);
        }});
    ListeningThreads(16).open_all(openings);
    EXPECT_EQ(meeting.missed(), 0);
    EXPECT_EQ(meeting.most_at_once(), 3u);
    EXPECT_TRUE(openings[0].port);
    EXPECT_FALSE(openings[0].failure);
    EXPECT_TRUE(openings[2].port);
    EXPECT_FALSE(openings[1].port);
    ASSERT_TRUE(openings[1].failure);
    try {
        std::rethrow_exception(openings[1].failure);
    } catch (const FatalError& error) {
        EXPECT_EQ(error.code(), ErrorCode::DeviceTimeout);
    }
}

}  // namespace
}  // namespace qv
