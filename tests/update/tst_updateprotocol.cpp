// The update protocol's wire format without a network: what a request looks
// like on the wire, and how replies are read whatever way they are split.

#include "testenvironment.h"

#include "update/updateprotocol.h"

namespace {

using Result = UpdateReplyParser::Result;
using Failure = UpdateReplyParser::Failure;

// What a parser reports after a reply, copied out so the tests can compare it once the parser, a
// local of parse(), is gone. Result, failure, number, names and size are read at the end; data
// grows while the parser runs.
struct Outcome
{
    Result result = Result::Pending;
    Failure failure = Failure::None;
    qint32 number = 0;
    QStringList names;
    // Filled only by the onFileData callback, so it stays empty when no file bytes are delivered
    // and keeps the bytes that came before a failure.
    QByteArray data;
    qint64 size = -1;
};

// Feeds `reply` in pieces of `step` bytes (0: all at once), then ends the
// connection when `close` is set.
Outcome parse(UpdateCommand command, const QString& argument, const QByteArray& reply, int step, bool close,
              qint64 cap = 1 << 20)
{
    UpdateReplyParser parser(command, argument, cap);
    Outcome out;
    // Set before the first feed, since even one piece can hold the size line and data together.
    // The bytes are appended to `out` within the call, and true lets the parser go on. onFileSize
    // is left unset, which does not count as a refusal.
    parser.onFileData = [&out](const char* data, qsizetype size) {
        out.data.append(data, size);
        return true;
    };
    // The floor of 1 keeps the step positive for an empty reply. With step 3, eleven bytes go in
    // as 3, 3, 3 and 2, because mid() clips the last piece.
    const int piece = step > 0 ? step : int(std::max<qsizetype>(reply.size(), 1));
    // Feeding goes on after the parser has reached Done or Failed, so rows with trailing bytes
    // also check that later pieces leave the outcome alone.
    for (qsizetype at = 0; at < reply.size(); at += piece)
        parser.feed(reply.mid(at, piece));
    // Without this call a reply that was cut short has no end to notice; finish() is what turns it
    // into Failed with Closed.
    if (close)
        parser.finish();
    out.result = parser.result();
    out.failure = parser.failure();
    out.number = parser.number();
    out.names = parser.names();
    out.size = parser.fileSize();
    return out;
}

} // namespace

// Lets QTest::addColumn and QFETCH carry these types through QVariant. The macro specialises a Qt
// template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(UpdateCommand)
Q_DECLARE_METATYPE(UpdateReplyParser::Result)
Q_DECLARE_METATYPE(UpdateReplyParser::Failure)

class TestUpdateProtocol : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs a test with its table by the `_data` suffix and runs it once for each row, so
    // the two slots must be renamed together.
    void requestLines_data();
    void requestLines();
    void statusTexts_data();
    void statusTexts();
    void numbers_data();
    void numbers();
    void replies_data();
    void replies();
    void lineLimit_data();
    void lineLimit();
    void fileDataStopsAtTheAnnouncedSize();
    void targetRefusalFailsTheReply();
};

// The expected bytes are header, command and argument, each ended by CR LF.
void TestUpdateProtocol::requestLines_data()
{
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QByteArray>("wire");
    QTest::newRow("plain") << "VELLUMUPDATES"
                           << "VellumInstall.run" << QByteArray("VELLUMUPDATES\r\nGETFILE\r\nVellumInstall.run\r\n");
    // Replacement goes by character, not by UTF-16 unit: the emoji is a surrogate pair in the
    // QString, yet gives a single question mark.
    QTest::newRow("outside ASCII is ?") << "VELLUMUPDATES" << QStringLiteral("Vell\u00fcm \U0001F600.run")
                                        << QByteArray("VELLUMUPDATES\r\nGETFILE\r\nVell?m ?.run\r\n");
    // CR and LF are each replaced, so the argument stays on the third line. Sent as they are, they
    // would make GETBUILD a line of its own.
    QTest::newRow("a line break cannot add a line")
        << "VELLUMUPDATES"
        << "a\r\nGETBUILD" << QByteArray("VELLUMUPDATES\r\nGETFILE\r\na??GETBUILD\r\n");
}

void TestUpdateProtocol::requestLines()
{
    QFETCH(QString, header);
    QFETCH(QString, argument);
    QFETCH(QByteArray, wire);
    QCOMPARE(EncodeUpdateRequest(header, UpdateCommand::GetFile, argument), wire);
}

void TestUpdateProtocol::statusTexts_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("text");
    QTest::newRow("HDR") << "HDR"
                         << "Header check failed";
    QTest::newRow("ERR") << "ERR"
                         << "Error occured while checking update";
    QTest::newRow("FNF") << "FNF"
                         << "File was not found on server";
    QTest::newRow("UCM") << "UCM"
                         << "Unknown command reply from server";
    // The match is exact: neither case nor a trailing blank is forgiven, and whatever is not a
    // known status gets the same general text.
    QTest::newRow("lower case") << "fnf"
                                << "Unknown response from server";
    QTest::newRow("blank after") << "FNF "
                                 << "Unknown response from server";
    QTest::newRow("empty") << ""
                           << "Unknown response from server";
}

void TestUpdateProtocol::statusTexts()
{
    QFETCH(QString, status);
    QFETCH(QString, text);
    QCOMPARE(UpdateStatusText(status), text);
}

void TestUpdateProtocol::numbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("value");
    QTest::newRow("digits") << "42" << true << 42;
    QTest::newRow("blanks around") << " 42 " << true << 42;
    QTest::newRow("negative") << "-7" << true << -7;
    QTest::newRow("largest") << "2147483647" << true << 2147483647;
    // Written as a subtraction because 2147483648 does not fit an int, so negating that literal
    // would start from a wider type.
    QTest::newRow("smallest") << "-2147483648" << true << int(-2147483647 - 1);
    // One past the largest 32-bit value is refused rather than wrapped round to a negative number.
    QTest::newRow("too large") << "2147483648" << false << 0;
    QTest::newRow("hexadecimal") << "0x10" << false << 0;
    QTest::newRow("words") << "build 7" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("sign only") << "-" << false << 0;
}

void TestUpdateProtocol::numbers()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(int, value);
    qint32 parsed = 0;
    QCOMPARE(ParseUpdateNumber(text, parsed), ok);
    // The value column counts only for accepted texts; what a failed parse leaves in `parsed` is
    // not laid down here.
    if (ok)
        QCOMPARE(parsed, value);
}

// Each row gives a whole reply and the state it must lead to. Rows with `closed` false must reach
// their result from the bytes alone, without waiting for the connection to end.
void TestUpdateProtocol::replies_data()
{
    QTest::addColumn<UpdateCommand>("command");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("closed"); // the server closes after the reply
    QTest::addColumn<Result>("result");
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<int>("number");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QByteArray>("data");

    const auto build = UpdateCommand::GetBuild;
    const auto date = UpdateCommand::GetDate;
    const auto list = UpdateCommand::GetList;
    const auto file = UpdateCommand::GetFile;
    // Filler for the commands other than GetList; only list rows vary the argument, because it is
    // the mask that names are matched against.
    const QString any = QStringLiteral("x");
    QTest::newRow("build") << build << any << QByteArray("YES\r\n7\r\n") << false << Result::Done << Failure::None << 7
                           << QStringList() << QByteArray();
    QTest::newRow("build, LF only") << build << any << QByteArray("YES\n7\n") << false << Result::Done << Failure::None
                                    << 7 << QStringList() << QByteArray();
    // An unreadable build number still completes the reply, so a caller cannot tell it from a real
    // 0.
    QTest::newRow("build not a number is 0") << build << any << QByteArray("YES\r\nseven\r\n") << false << Result::Done
                                             << Failure::None << 0 << QStringList() << QByteArray();
    // The 7 is not taken as a line at close, since only a line feed completes one; number
    // therefore stays 0.
    QTest::newRow("build line never ended") << build << any << QByteArray("YES\r\n7") << true << Result::Failed
                                            << Failure::Closed << 0 << QStringList() << QByteArray();
    QTest::newRow("status FNF") << build << any << QByteArray("FNF\r\n7\r\n") << false << Result::Failed
                                << Failure::Status << 0 << QStringList() << QByteArray();
    QTest::newRow("status with a high byte") << build << any << QByteArray("YE\xc5\r\n") << false << Result::Failed
                                             << Failure::Status << 0 << QStringList() << QByteArray();
    QTest::newRow("nothing at all") << build << any << QByteArray() << true << Result::Failed << Failure::Closed << 0
                                    << QStringList() << QByteArray();
    QTest::newRow("date") << date << any << QByteArray("YES\r\n45000\r\n") << false << Result::Done << Failure::None
                          << 45000 << QStringList() << QByteArray();
    // Unlike a build line that is not a number, an empty date line fails the reply.
    QTest::newRow("date empty fails") << date << any << QByteArray("YES\r\n\r\n") << false << Result::Failed
                                      << Failure::EmptyDate << 0 << QStringList() << QByteArray();
    QTest::newRow("list stops at N") << list << "*.*" << QByteArray("YES\r\n2\r\na.txt\r\nb.txt\r\nc.txt\r\n") << false
                                     << Result::Done << Failure::None << 2 << QStringList{"a.txt", "b.txt"}
                                     << QByteArray();
    // The empty line ends the list early, but number keeps the announced 5 while names holds 2, so
    // the one is not the length of the other.
    QTest::newRow("list stops at an empty line")
        << list << "*" << QByteArray("YES\n5\na\nb\n\nc\n") << false << Result::Done << Failure::None << 5
        << QStringList{"a", "b"} << QByteArray();
    // The mask loses its path up to the last slash or backslash, leaving *.TXT, which matches
    // whatever the case. The skipped b.zip still counts towards the 3; otherwise the reply would
    // still be waiting for a name.
    QTest::newRow("list keeps names matching the mask's bare name")
        << list << "sub/dir\\*.TXT" << QByteArray("YES\r\n3\r\nA.txt\r\nb.zip\r\nc.Txt\r\n") << false << Result::Done
        << Failure::None << 3 << QStringList{"A.txt", "c.Txt"} << QByteArray();
    // An unreadable count is 0, so the list is complete at once and the line after it is not taken
    // as a name.
    QTest::newRow("list count not a number") << list << "*" << QByteArray("YES\r\nmany\r\na\r\n") << false
                                             << Result::Done << Failure::None << 0 << QStringList() << QByteArray();
    QTest::newRow("list cut short") << list << "*" << QByteArray("YES\r\n3\r\na\r\n") << true << Result::Failed
                                    << Failure::Closed << 3 << QStringList{"a"} << QByteArray();
    // After the size line, bytes are counted and not split into lines: a, b, CR, LF and c make the
    // 5.
    QTest::newRow("file") << file << any << QByteArray("YES\r\n5\r\nab\r\nc") << false << Result::Done << Failure::None
                          << 0 << QStringList() << QByteArray("ab\r\nc");
    QTest::newRow("file, bytes after it ignored")
        << file << any << QByteArray("YES\n3\nabcdef") << false << Result::Done << Failure::None << 0 << QStringList()
        << QByteArray("abc");
    QTest::newRow("file of no bytes") << file << any << QByteArray("YES\r\n0\r\n") << false << Result::Done
                                      << Failure::None << 0 << QStringList() << QByteArray();
    // The bytes that did arrive were already handed over before the failure, so a receiver can be
    // left with part of a file.
    QTest::newRow("file short") << file << any << QByteArray("YES\r\n10\r\nabc") << true << Result::Failed
                                << Failure::Closed << 0 << QStringList() << QByteArray("abc");
    QTest::newRow("size ERR") << file << any << QByteArray("YES\r\nERR\r\n") << false << Result::Failed
                              << Failure::SizeLine << 0 << QStringList() << QByteArray();
    QTest::newRow("size empty") << file << any << QByteArray("YES\r\n\r\nabc") << false << Result::Failed
                                << Failure::SizeLine << 0 << QStringList() << QByteArray();
    QTest::newRow("size negative") << file << any << QByteArray("YES\r\n-5\r\nabc") << false << Result::Failed
                                   << Failure::SizeLine << 0 << QStringList() << QByteArray();
    QTest::newRow("size not a number") << file << any << QByteArray("YES\r\n12k\r\nabc") << false << Result::Failed
                                       << Failure::SizeLine << 0 << QStringList() << QByteArray();
    // parse() uses a cap of 1 << 20, which is 1048576, so this is one byte over. It fails on the
    // size line, before any data.
    QTest::newRow("size above the cap") << file << any << QByteArray("YES\r\n1048577\r\n") << false << Result::Failed
                                        << Failure::SizeTooLarge << 0 << QStringList() << QByteArray();
    // Twenty digits do not fit a qint64, so this counts as an unreadable size and not as one above
    // the cap.
    QTest::newRow("size beyond 64 bits") << file << any << QByteArray("YES\r\n99999999999999999999\r\n") << false
                                         << Result::Failed << Failure::SizeLine << 0 << QStringList() << QByteArray();
}

void TestUpdateProtocol::replies()
{
    QFETCH(UpdateCommand, command);
    QFETCH(QString, argument);
    QFETCH(QByteArray, reply);
    QFETCH(bool, closed);
    QFETCH(Result, result);
    QFETCH(Failure, failure);
    QFETCH(int, number);
    QFETCH(QStringList, names);
    QFETCH(QByteArray, data);
    // However the bytes arrive, the reading is the same.
    for (int step : {0, 1, 2, 3, 7}) {
        const Outcome out = parse(command, argument, reply, step, closed);
        // The message names the piece size, which the row name alone would not show.
        QVERIFY2(out.result == result, qPrintable(QStringLiteral("in pieces of %1").arg(step)));
        QVERIFY2(out.failure == failure, qPrintable(QStringLiteral("in pieces of %1").arg(step)));
        QCOMPARE(out.number, number);
        QCOMPARE(out.names, names);
        QCOMPARE(out.data, data);
    }
}

void TestUpdateProtocol::lineLimit_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("ok");
    // The limit counts a line's characters without its ending. A run of 7s this long is no 32-bit
    // number, but a build reply completes anyway, so only the length decides the result.
    const QByteArray longest(UpdateReplyParser::MaxLineLength, '7');
    QTest::newRow("16384 characters") << longest + "\n" << true;
    QTest::newRow("16384 characters and CR LF") << longest + "\r\n" << true;
    QTest::newRow("16385 characters") << longest + "7\n" << false;
    QTest::newRow("16385 characters and CR LF") << longest + "7\r\n" << false;
    // Twice the limit with no line feed must fail while the connection is still open, so the
    // parser cannot keep collecting an endless line.
    QTest::newRow("never ending") << longest + longest << false;
}

void TestUpdateProtocol::lineLimit()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, ok);
    // Single bytes bring the CR after a longest line on its own, before the LF is seen, and it
    // must not count as one character too many.
    for (int step : {0, 1, 4096}) {
        const Outcome out = parse(UpdateCommand::GetBuild, QStringLiteral("x"), "YES\r\n" + line, step, false);
        QCOMPARE(out.result, ok ? Result::Done : Result::Failed);
        QCOMPARE(out.failure, ok ? Failure::None : Failure::LineTooLong);
    }
}

void TestUpdateProtocol::fileDataStopsAtTheAnnouncedSize()
{
    // Data bytes are raw: a high byte or a line break in them is content.
    QByteArray content;
    for (int i = 0; i < 256; ++i)
        content.append(char(i));
    // Both header lines are 5 bytes long, so content starts on a piece boundary. Its 256 bytes
    // fill 51 pieces and leave one, which shares a piece with "tail" and forces the parser to cut
    // inside it.
    const Outcome out =
        parse(UpdateCommand::GetFile, QStringLiteral("x"), "YES\r\n256\r\n" + content + "tail\r\n", 5, false);
    QCOMPARE(out.result, Result::Done);
    QCOMPARE(out.size, 256);
    QCOMPARE(out.data, content);
}

void TestUpdateProtocol::targetRefusalFailsTheReply()
{
    // The cap of 100 is well above the announced 3 bytes, so the failure can only come from the
    // callback's refusal.
    UpdateReplyParser sizeRefused(UpdateCommand::GetFile, QStringLiteral("x"), 100);
    sizeRefused.onFileSize = [](qint64) { return false; };
    QCOMPARE(sizeRefused.feed(QByteArray("YES\r\n3\r\nabc")), Result::Failed);
    QCOMPARE(sizeRefused.failure(), Failure::Target);

    UpdateReplyParser writeRefused(UpdateCommand::GetFile, QStringLiteral("x"), 100);
    writeRefused.onFileData = [](const char*, qsizetype) { return false; };
    // The size is accepted here and the refusal comes with the data; both end in Target, and
    // feed() itself returns the failed result.
    QCOMPARE(writeRefused.feed(QByteArray("YES\r\n3\r\nabc")), Result::Failed);
    QCOMPARE(writeRefused.failure(), Failure::Target);
}

// The moc output has to be included below because the Q_OBJECT class is declared in this source
// file and not in a header.
VELLUM_TEST_MAIN(TestUpdateProtocol)
#include "tst_updateprotocol.moc"
