// The PJL jobs byte for byte, and the answer reader fed what printers say:
// only what follows our own echo counts, values in their printers' forms,
// and bounds that hold on a stream that never ends.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pcl/pjl_answers.h"
#include "pcl/pjl_job.h"
#include "support/expected_commands.h"
#include "support/pjl_printer.h"

namespace qv {
namespace {

using test::visible;
using State = PjlValue::State;

const std::string kToken = echo_token(1766530000, 4242);

PjlValue known(std::string text) { return {State::Known, std::move(text)}; }
const PjlValue kUnknown{State::Unknown, {}};
const PjlValue kNotAnswered{};

TEST(PjlJobs, StatusQueryIsOneJobBetweenTwoUniversalExits)
{
    EXPECT_EQ(kToken, "QV1766530000-4242");
    EXPECT_EQ(visible(status_query_job(kToken)),
              visible("\x1B%-12345X@PJL\r\n@PJL ECHO QV1766530000-4242\r\n@PJL INFO ID\r\n@PJL INFO STATUS\r\n"
                      "@PJL INFO PAGECOUNT\r\n@PJL DINQUIRE ORIENTATION\r\n@PJL DINQUIRE PAPER\r\n"
                      "@PJL DINQUIRE COPIES\r\n@PJL DINQUIRE DUPLEX\r\n@PJL DINQUIRE BINDING\r\n\x1B%-12345X"));
}

TEST(PjlJobs, DefaultsJobSetsEveryValueThenAsksEachBackAfterTheEcho)
{
    const std::vector<PjlSetting> settings{{"DUPLEX", "ON"}, {"BINDING", "SHORTEDGE"}};
    EXPECT_EQ(visible(defaults_job(settings, kToken)),
              visible("\x1B%-12345X@PJL\r\n@PJL DEFAULT DUPLEX=ON\r\n@PJL DEFAULT BINDING=SHORTEDGE\r\n"
                      "@PJL ECHO QV1766530000-4242\r\n@PJL DINQUIRE DUPLEX\r\n@PJL DINQUIRE BINDING\r\n"
                      "\x1B%-12345X"));
}

std::string echo() { return "@PJL ECHO " + kToken + "\r\n\f"; }

struct ReaderCase {
    const char* name;
    std::string stream;
    PjlValue id;
    PjlStatus status;
    PjlValue pages;
};

void PrintTo(const ReaderCase& c, std::ostream* out) { *out << c.name; }

const PjlStatus kReady{known("10001"), known("00 READY"), known("TRUE")};
const std::string kAnswers = "@PJL INFO ID\r\n\"HP LaserJet 4\"\r\n\f"
                             "@PJL INFO STATUS\r\nCODE=10001\r\nDISPLAY=\"00 READY\"\r\nONLINE=TRUE\r\n\f"
                             "@PJL INFO PAGECOUNT\r\nPAGECOUNT=1234\r\n\f";

const std::vector<ReaderCase> kReaderCases{
    {"Plain", echo() + kAnswers, known("HP LaserJet 4"), kReady, known("1234")},
    {"OldAnswerAndUstatusBeforeOurs",
     "@PJL INFO ID\r\n\"Old\"\r\n\f@PJL USTATUS DEVICE\r\nCODE=40021\r\nDISPLAY=\"TRAY\"\r\n\f" + echo() +
         kAnswers,
     known("HP LaserJet 4"), kReady, known("1234")},
    {"SomeoneElsesEchoIsNotOurs", "@PJL ECHO QV1-1\r\n\f@PJL INFO ID\r\n\"Old\"\r\n\f", kNotAnswered, {}, kNotAnswered},
    {"NoEchoAtAll", kAnswers, kNotAnswered, {}, kNotAnswered},
    // Ours only when the line ends with our token: nothing after it but blanks.
    {"MoreAfterOurTokenIsNotOurs", "@PJL ECHO " + kToken + "7\r\n\f@PJL ECHO " + kToken + " X\r\n\f" + kAnswers,
     kNotAnswered, {}, kNotAnswered},
    {"AnotherTokenEndingInOursIsNotOurs", "@PJL ECHO Z" + kToken + "\r\n\f" + kAnswers, kNotAnswered, {},
     kNotAnswered},
    {"BlanksAfterOurEcho", "@PJL ECHO " + kToken + std::string(1000, ' ') + "\t \r\n\f" + kAnswers,
     known("HP LaserJet 4"), kReady, known("1234")},
    {"BarePageCountAndUnquotedId",
     echo() + "@PJL INFO ID\r\nLaserJet 5\r\n\f@PJL INFO PAGECOUNT\r\n  987 \r\n\f", known("LaserJet 5"), {},
     known("987")},
    {"LineFeedsAloneAndLowerCaseCommands",
     "@pjl echo " + kToken + "\n\f@pjl info  id\n\"X\"\n\f@PJL INFO PAGECOUNT\nPAGECOUNT=5\n\f", known("X"), {},
     known("5")},
    {"QuestionMarks", echo() + "@PJL INFO ID\r\n?\r\n\f@PJL INFO STATUS\r\n?\r\n\f@PJL INFO PAGECOUNT\r\n\"?\"\r\n\f",
     kUnknown, {kUnknown, kUnknown, kUnknown}, kUnknown},
    {"StatusWithoutDisplay", echo() + "@PJL INFO STATUS\r\nCODE=40000\r\nONLINE=FALSE\r\n\f", kNotAnswered,
     {known("40000"), kUnknown, known("FALSE")}, kNotAnswered},
    // PJL values are not case-sensitive: ONLINE's two words come out as PJL
    // spells them, anything else as the printer wrote it.
    {"OnlineInAnyCase", echo() + "@PJL INFO STATUS\r\nCODE=10001\r\nDISPLAY=\"00 READY\"\r\nONLINE=True\r\n\f",
     kNotAnswered, kReady, kNotAnswered},
    {"OfflineInAnyCase", echo() + "@PJL INFO STATUS\r\nCODE=40000\r\nONLINE=fAlSe\r\n\f", kNotAnswered,
     {known("40000"), kUnknown, known("FALSE")}, kNotAnswered},
    {"OnlineNeitherWord", echo() + "@PJL INFO STATUS\r\nONLINE=Truely\r\n\f", kNotAnswered,
     {kUnknown, kUnknown, known("Truely")}, kNotAnswered},
    {"HalfAnswered", echo() + "@PJL INFO ID\r\n\"HP\"\r\n\f@PJL INFO STATUS\r\nCODE=10001\r\n", known("HP"), {},
     kNotAnswered},
    {"UstatusAfterTheEchoIsPassedOver",
     echo() + "@PJL USTATUS DEVICE\r\nCODE=10001\r\n\f@PJL INFO PAGECOUNT\r\n7\r\n\f", kNotAnswered, {}, known("7")},
};

class ReadingAnswers : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(ReadingAnswers, GivesOnlyOurOwnAnswersWhateverTheChunks)
{
    const ReaderCase& c = GetParam();
    PjlAnswerReader whole(kToken);
    whole.feed(c.stream);
    PjlAnswerReader bytewise(kToken);
    for (const char byte : c.stream)
        bytewise.feed(std::string_view(&byte, 1));
    for (const PjlAnswerReader* reader : {&whole, &bytewise}) {
        EXPECT_EQ(printer_id(*reader), c.id);
        EXPECT_EQ(printer_status(*reader), c.status);
        EXPECT_EQ(page_count(*reader), c.pages);
    }
    EXPECT_EQ(whole.answers(), bytewise.answers());
}

INSTANTIATE_TEST_SUITE_P(Printers, ReadingAnswers, ::testing::ValuesIn(kReaderCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Bytes a printer leaves in front of the echo on the echo's own line: a
// job's leftover, a NUL after power-up, a stale block cut off midway. The
// line ends with our echo, so the answers after it are ours.
struct Prefix {
    const char* name;
    std::string bytes;
};

std::vector<ReaderCase> after_prefixes(const std::vector<Prefix>& prefixes)
{
    std::vector<ReaderCase> cases;
    for (const Prefix& prefix : prefixes)
        cases.push_back({prefix.name, prefix.bytes + echo() + kAnswers, known("HP LaserJet 4"), kReady, known("1234")});
    return cases;
}

const std::vector<ReaderCase> kPrefixCases = after_prefixes({
    {"Nul", std::string(1, '\0')},
    {"ThreeNuls", std::string(3, '\0')},
    {"Letter", "x"},
    {"Escape", "\x1B"},
    {"ByteFF", "\xFF"},
    {"At", "@"},
    {"UniversalExit", "\x1B%-12345X"},
    {"CutOffUstatus", "@PJL USTATUS DEVICE\r\nCODE=100"},
    {"CutOffEchoOfAnotherJob", "@PJL ECHO QV1-"},
    {"LeftoverLongerThanALine", std::string(5000, 'z')},
    {"LeftoverThenBlanks", "junk" + std::string(600, ' ')},
});

INSTANTIATE_TEST_SUITE_P(BytesBeforeTheEcho, ReadingAnswers, ::testing::ValuesIn(kPrefixCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReadingAnswers, EchoAfterLeftoverBytesIsKeptFromItsAtSign)
{
    PjlAnswerReader reader(kToken);
    reader.feed(std::string(1, '\0') + "x\x1B@@pjl  echo " + kToken + " \r\n\f");
    ASSERT_EQ(reader.answers().size(), 1u);
    EXPECT_EQ(reader.answers()[0].command, "@pjl echo " + kToken + " ");
}

TEST(ReadingAnswers, DinquireValuesBareNamedQuotedAndUnknown)
{
    PjlAnswerReader reader(kToken);
    reader.feed(echo() + "@PJL DINQUIRE PAPER\r\nLEGAL\r\n\f@PJL DINQUIRE COPIES\r\nCOPIES=3\r\n\f"
                         "@PJL DINQUIRE DUPLEX\r\n\"?\"\r\n\f");
    EXPECT_EQ(default_value(reader, "PAPER"), known("LEGAL"));
    EXPECT_EQ(default_value(reader, "copies"), known("3"));
    EXPECT_EQ(default_value(reader, "DUPLEX"), kUnknown);
    EXPECT_EQ(default_value(reader, "BINDING"), kNotAnswered);
}

TEST(ReadingAnswers, EndlessStreamWithoutFormFeedHoldsLittleAndStopsAtTheBound)
{
    PjlAnswerReader reader(kToken);
    reader.feed(echo() + "@PJL INFO ID\r\n");
    const std::string chunk(1000, 'x');
    std::size_t fed = 0;
    while (!reader.full()) {
        reader.feed(chunk);
        fed += chunk.size();
        ASSERT_LE(reader.held(), 2 * kMaxPjlLine);
        ASSERT_LE(fed, kMaxPjlBytes + chunk.size());
    }
    EXPECT_TRUE(reader.echo_seen());
    EXPECT_EQ(printer_id(reader), kNotAnswered);
    // Once full, an answer that would complete everything is not read.
    reader.feed("\"Late\"\r\n\f");
    EXPECT_EQ(printer_id(reader), kNotAnswered);
}

TEST(ReadingAnswers, EndlessStreamBeforeTheEchoNeverFindsIt)
{
    PjlAnswerReader reader(kToken);
    const std::string lines(5000, '\n');
    while (!reader.full())
        reader.feed(lines + std::string(3000, 'y'));
    EXPECT_FALSE(reader.echo_seen());
    EXPECT_LE(reader.held(), kMaxPjlLine);
}

TEST(ReadingAnswers, LongValuesAndManyLinesAreCut)
{
    PjlAnswerReader reader(kToken);
    std::string many;
    for (int i = 0; i < 100; ++i)
        many += "LINE=" + std::to_string(i) + "\r\n";
    reader.feed(echo() + "@PJL INFO ID\r\n\"" + std::string(10'000, 'L') + "\"\r\n\f@PJL INFO STATUS\r\n" + many +
                "\f");
    const PjlValue id = printer_id(reader);
    EXPECT_EQ(id.state, State::Known);
    EXPECT_EQ(id.text, std::string(kMaxPjlValue, 'L'));
    ASSERT_NE(reader.answer_to(kInfoStatus), nullptr);
    EXPECT_EQ(reader.answer_to(kInfoStatus)->lines.size(), kMaxPjlAnswerLines);
}

// The tests' own printer says what the reader expects: the fake used by
// the end-to-end tests speaks the same PJL as this table.
TEST(ReadingAnswers, TheTestPrintersAnswersReadAsTheyMean)
{
    test::PjlPrinterModel printer(test::PjlBehaviour::OldAnswersFirst);
    PjlAnswerReader reader(kToken);
    reader.feed(printer.take(status_query_job(kToken)));
    EXPECT_EQ(printer_id(reader), known(std::string(test::kPrinterId)));
    EXPECT_EQ(printer_status(reader), kReady);
    EXPECT_EQ(page_count(reader), known(std::string(test::kPageCount)));
    EXPECT_EQ(printer.jobs_ended(), 1);
}

}  // namespace
}  // namespace qv
