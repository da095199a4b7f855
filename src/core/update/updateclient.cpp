/*
 * Talks to an update server and takes an update from the build check to the started installer.
 * Each request uses a connection of its own: ConnectToServer() opens it, request() feeds the reply
 * to an UpdateReplyParser and closes it again. RunUpdate() is the shared path; fcheckforupdates
 * decides whether it stops after comparing builds or goes on to the notes, the installer, its
 * signature, a private copy, the check and the start. The waits run an event loop, so fupdating
 * keeps a second run out and m_cancelled is looked at between steps.
 */
#include "updateclient.h"

#include "app/prompt.h"
#include "app/vellumcore.h"
#include "common/boundedread.h"
#include "common/clock.h"
#include "common/fileutils.h"
#include "common/localeformat.h"
#include "common/pathutils.h"
#include "common/textfiles.h"
#include "common/textutils.h"
#include "platform/desktopservices.h"
#include "platform/textencoding.h"
#include "update/filestream.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <memory>

namespace {

// A signature file is a few hundred bytes; a server sending more is not
// sending a signature.
constexpr qint64 kMaxSignatureSize = 64 * 1024;
// Change notes are read whole and shown in a message box.
constexpr qint64 kMaxNotesSize = 1024 * 1024;

// The notes as lines, however their lines end.
bool readNotes(const QString& path, QStringList& lines)
{
    // The read is capped as well as the download. When it fails, lines keeps what the caller had
    // in it.
    const BoundedRead read = readBounded(path, kMaxNotesSize);
    if (!read.ok())
        return false;
    // A byte order mark or similar sign at the start of the data decides the encoding; without one
    // the text is taken to be in the encoding of the locale.
    QStringDecoder decode(QStringConverter::encodingForData(read.data).value_or(LocaleTextEncoding()));
    const QString text = decode(read.data);
    const QVector<qsizetype> bounds = LineBounds(text);
    lines.clear();
    // bounds holds a start and an end for each line, one after the other, hence the step of two.
    for (qsizetype i = 0; i + 1 < bounds.size(); i += 2)
        lines << text.mid(bounds.at(i), bounds.at(i + 1) - bounds.at(i));
    return true;
}

// Only the last of the four version numbers counts for updates. It stays 0 unless the call fills
// it in, and then every positive build on the server is newer.
int ownBuild()
{
    int major = 0;
    int minor = 0;
    int release = 0;
    int build = 0;
    GetFileVersionNumbers(QCoreApplication::applicationFilePath(), major, minor, release, build);
    return build;
}

} // namespace

UpdateClient::UpdateClient(VellumCore& core, QObject* parent)
    : UpdateClient(core, ReadUpdateSettings(UpdateSettingsFileName(core.settings.mainpath)), parent)
{
}

// Host, port, header and file names are copied into members of their own, while timeouts, the size
// limit, the public key and the read error are still taken from m_settings.
UpdateClient::UpdateClient(VellumCore& core, const UpdateSettings& settings, QObject* parent)
    : QObject(parent)
    , m_core(core)
    , m_settings(settings)
    , fupdatehost(settings.host)
    , fupdateport(settings.port)
    , fheadername(settings.header)
    , finstallerfile(settings.installer)
    , fappnotesfile(settings.appNotes)
    , fbuild(ownBuild())
    , fmainpath(core.settings.mainpath)
    , ftempfolder(AddBackslash(QDir::tempPath()))
{
}

// This changes the working copies, not m_settings, and takes effect at the next connect; a
// connection already open is used as it is. A settings file that could not be read still stops
// ConnectToServer(), whatever host is set here.
void UpdateClient::SetServer(const QString& host, int port)
{
    fupdatehost = host;
    fupdateport = port;
}

void UpdateClient::SetUserInputDuringWaits(bool allowed)
{
    // Without user input the window still repaints during a wait, but clicks and keys are held
    // back, those on a cancel button included. verify() waits with the same flags.
    m_connection.setWaitFlags(allowed ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
}

void UpdateClient::AddToUpdateLog(const QString& text, bool addDateTime)
{
    // The time goes only into the log line; the caption gets the bare text.
    const QString line = addDateTime ? LocaleFormat::TimeToStr(Clock::now()) + QStringLiteral("> ") + text : text;
    Q_EMIT logLine(line);
    Q_EMIT captionChanged(text);
}

void UpdateClient::setProgress(qint64 position, qint64 maximum)
{
    Q_EMIT progressChanged(position, maximum);
}

bool UpdateClient::DisConnect()
{
    m_connection.close();
    return true;
}

void UpdateClient::Cancel()
{
    // The flag stops the steps still to come, while the other two calls end a wait that is going
    // on now, on the network or in the signature check. All are needed, since this can arrive
    // during either.
    m_cancelled = true;
    m_connection.cancel();
    m_check.cancel();
}

bool UpdateClient::ConnectToServer(bool noMessages)
{
    // An open connection is reused, which lets downloadAndInstall() connect first and the download
    // after it find the connection ready.
    if (m_connection.isOpen()) {
        AddToUpdateLog(QStringLiteral("Already connected!"));
        return true;
    }
    if (!m_settings.readError.isEmpty()) {
        if (!noMessages)
            AddToUpdateLog(m_settings.readError);
        return false;
    }
    // No host configured means no update server: nothing to look up.
    if (!m_cancelled && !fupdatehost.isEmpty() && fupdateport > 0 && fupdateport <= 65535
        && m_connection.open(fupdatehost, quint16(fupdateport), m_settings.connectTimeout * 1000))
        return true;
    // RunUpdate() reads this to avoid a second message about the same failure. A cancelled attempt
    // says nothing about the server, so it does not count as unreachable. The port range was
    // tested before the cast to 16 bits, where 65616 would have turned into 80.
    m_unreachable = !m_cancelled;
    if (noMessages)
        return false;
    // What a person needs to know, in one line, rather than the steps that failed.
    if (m_cancelled)
        AddToUpdateLog(QStringLiteral("Failed to connect."));
    else if (fupdatehost.isEmpty())
        AddToUpdateLog(QStringLiteral("No update server is set (\"Host\" in InternetUpdate.ini)."));
    else
        AddToUpdateLog(QStringLiteral("The update server ") + fupdatehost + u':' + QString::number(fupdateport)
                       + QStringLiteral(" could not be reached."));
    return false;
}

bool UpdateClient::usableName(const QString& name, bool noMessages)
{
    if (IsUsableUpdateFileName(name))
        return true;
    // The name is escaped because it may have been refused for control characters, which would
    // garble the log.
    if (!noMessages)
        AddToUpdateLog(QStringLiteral("The file name \"") + EscapeControlCharacters(name)
                       + QStringLiteral("\" cannot be used."));
    return false;
}

bool UpdateClient::connectFor(const QString& argument, bool noMessages)
{
    // Checked before connecting: a request never sent is no business of the server's.
    return usableName(argument, noMessages) && ConnectToServer(noMessages);
}

bool UpdateClient::request(UpdateCommand command, const QString& argument, UpdateReplyParser& parser, bool noMessages)
{
    // The caller must have connected already. The timeout is set in seconds and passed in
    // milliseconds.
    const bool ok = m_connection.exchange(EncodeUpdateRequest(fheadername, command, argument), parser,
                                          m_settings.replyTimeout * 1000);
    // The error is kept before the connection is closed, so that the reason given below does not
    // depend on what closing does to it.
    const UpdateConnection::Error error = m_connection.error();
    DisConnect();
    if (ok || noMessages)
        return ok;

    QString reason;
    if (error == UpdateConnection::Error::TimedOut)
        reason = QStringLiteral("No reply from server within %1 seconds.").arg(m_settings.replyTimeout);
    else if (error == UpdateConnection::Error::Cancelled)
        reason = QStringLiteral("Cancelled.");
    else if (parser.failure() == UpdateReplyParser::Failure::Status)
        reason = UpdateStatusText(parser.status());
    else if (parser.failure() == UpdateReplyParser::Failure::LineTooLong)
        reason = QStringLiteral("Reply line longer than %1 characters.").arg(UpdateReplyParser::MaxLineLength);
    else if (parser.failure() == UpdateReplyParser::Failure::Closed)
        reason = QStringLiteral("Connection closed by server.");
    // Failures about the file size or the target file have no text here: download() words the
    // first kind, and its size handler has already logged the second.
    if (!reason.isEmpty())
        AddToUpdateLog(reason);
    return false;
}

bool UpdateClient::RetrieveBuild(const QString& fileName, int& build, bool noMessages)
{
    UpdateReplyParser parser(UpdateCommand::GetBuild, fileName, m_settings.maxFileSize);
    // The name check, the connection and the request run in this order, and the first failure ends
    // them. build is then left untouched, so callers must go by the result.
    if (!connectFor(fileName, noMessages) || !request(UpdateCommand::GetBuild, fileName, parser, noMessages))
        return false;
    build = parser.number();
    return true;
}

bool UpdateClient::RetrieveDate(const QString& fileName, int& day, bool noMessages)
{
    UpdateReplyParser parser(UpdateCommand::GetDate, fileName, m_settings.maxFileSize);
    if (!connectFor(fileName, noMessages) || !request(UpdateCommand::GetDate, fileName, parser, noMessages))
        return false;
    // The date is a whole day number, to be compared with a local file time cut down to days.
    day = parser.number();
    return true;
}

bool UpdateClient::RetrieveList(const QString& masks, QStringList& list, QChar separator, bool noMessages)
{
    QStringList pieces;
    SplitStrings(masks, pieces, separator);
    bool any = false;
    for (const QString& mask : std::as_const(pieces)) {
        UpdateReplyParser parser(UpdateCommand::GetList, mask, m_settings.maxFileSize);
        if (m_cancelled)
            break;
        if (!usableName(mask, noMessages)) {
            if (!noMessages)
                AddToUpdateLog(QStringLiteral("Failed to retrieve files listing."));
            // An unusable mask spoils only itself, and the next one is tried. A failed connection
            // ends the loop instead, since the other masks would go to the same server.
            continue;
        }
        if (!ConnectToServer(noMessages))
            break;
        if (!noMessages)
            AddToUpdateLog(QStringLiteral("File list request sent (") + mask + QStringLiteral(")."));
        if (request(UpdateCommand::GetList, mask, parser, noMessages)) {
            list = parser.names();
            any = true;
            if (!noMessages)
                AddToUpdateLog(QStringLiteral("List of files received (") + QString::number(list.size())
                               + QStringLiteral(")."));
        } else if (!noMessages) {
            AddToUpdateLog(QStringLiteral("Failed to retrieve files listing."));
        }
    }
    // True as soon as one mask was answered, even if others failed.
    return any;
}

bool UpdateClient::DownloadFile(const QString& fileName, const QString& folder, QString& resultPath, bool noComments,
                                bool doNotCombine, double date)
{
    return download(fileName, folder, resultPath, noComments, doNotCombine, date, m_settings.maxFileSize);
}

bool UpdateClient::download(const QString& fileName, const QString& folder, QString& resultPath, bool noComments,
                            bool doNotCombine, double date, qint64 maxSize)
{
    auto log = [&](const QString& text) {
        if (!noComments)
            AddToUpdateLog(text);
    };
    const QString name = UpdateBareName(fileName);
    // With doNotCombine the bare name lands directly in folder; otherwise the name is joined with
    // whatever path it carries. resultPath is set before anything is checked, so it says nothing
    // about success.
    resultPath = doNotCombine ? AddBackslash(folder) + name : JoinOverlapping(AddBackslash(folder), fileName);
    if (folder.isEmpty() || fileName.isEmpty() || fheadername.isEmpty()) {
        log(QStringLiteral("Insufficient request data"));
        return false;
    }
    if (!connectFor(fileName, noComments))
        return false;
    fdownloading = true;
    std::unique_ptr<TOrb_filestream> target;
    const QString path = resultPath;
    UpdateReplyParser parser(UpdateCommand::GetFile, fileName, maxSize);
    // The file is created only once the server has announced a size. A refused request thus leaves
    // an earlier file of that name as it was.
    parser.onFileSize = [&](qint64 size) {
        log(QStringLiteral("Downloading ") + name + QStringLiteral(".."));
        const QString targetFolder = QFileInfo(path).absolutePath();
        if (!QDir().mkpath(targetFolder)) {
            log(QStringLiteral("Cannot create target folder ") + targetFolder + QStringLiteral("."));
            return false;
        }
        // The announced size is passed along as the total for the progress events, since the file
        // itself is still growing.
        target = std::make_unique<TOrb_filestream>(path, QIODevice::WriteOnly | QIODevice::Truncate, 0, size);
        if (!target->isOpen()) {
            log(QStringLiteral("Cannot create file ") + path + QStringLiteral(": ") + target->errorString());
            // An empty target tells the code after the request that no file was written, so it
            // does not report a broken download on top of the message above.
            target.reset();
            return false;
        }
        target->OnProgress = [this](const QString&, qint64 position, qint64 total, const QString&) {
            setProgress(position, total);
            Q_EMIT captionChanged(FormatByteSize(position) + QStringLiteral(" of ") + FormatByteSize(total));
        };
        setProgress(0, size);
        return true;
    };
    // A write that takes fewer bytes than it was given, as on a full disk, counts as a failure of
    // the target.
    parser.onFileData = [&](const char* data, qsizetype size) { return target->write(data, size) == size; };

    const bool received = request(UpdateCommand::GetFile, fileName, parser, noComments);
    bool ok = false;
    if (target) {
        // The file stays, complete or not; only a complete one counts.
        target.reset();
        // The file was closed just above, so its size on disk is final. Both conditions must hold:
        // with 1000 bytes announced and 600 on disk the download does not count, whatever the
        // exchange returned.
        ok = received && QFileInfo(path).size() == parser.fileSize();
        log(ok ? QString(name + QStringLiteral(" completed (") + FormatByteSize(parser.fileSize()) + u')')
               : QString(QStringLiteral("Error downloading ") + name));
    } else if (parser.failure() == UpdateReplyParser::Failure::SizeLine) {
        log(QStringLiteral("Failed to read ") + name + QStringLiteral(" filesize"));
    } else if (parser.failure() == UpdateReplyParser::Failure::SizeTooLarge) {
        log(QStringLiteral("Failed to read ") + name + QStringLiteral(" filesize: ") + FormatByteSize(parser.fileSize())
            + QStringLiteral(" is more than the limit of ") + FormatByteSize(maxSize));
    } else if (parser.failure() != UpdateReplyParser::Failure::Target) {
        // A failure of the target is left out here because the size handler has already logged its
        // cause.
        log(QStringLiteral("Failed to download ") + name);
    }
    fdownloading = false;
    // The date is set after the file is closed, as a later write would change it again. A date of
    // 0 leaves the time of the download.
    if (ok && date != 0)
        SetFileDateTime(path, date);
    return ok;
}

bool UpdateClient::UpdateIndividualFile(const QString& fileName, const QString& targetFolder, bool showMessages)
{
    Q_UNUSED(showMessages)
    Q_EMIT logCleared();
    AddToUpdateLog(QStringLiteral("Checking updates for ") + fileName + QStringLiteral(".."));
    const QString local = AddBackslash(targetFolder) + UpdateBareName(fileName);
    // The time of day is cut off to match the server's whole days: a local 45000.9 becomes 45000
    // and counts as current against a server day of 45000.
    const int localDay = int(GetFileDateTime(local));
    int serverDay = 0;
    if (!RetrieveDate(fileName, serverDay, false)) {
        AddToUpdateLog(QStringLiteral("Failed to retrieve date."));
        return false;
    }
    if (localDay >= serverDay) {
        AddToUpdateLog(QStringLiteral("No updates available."));
        return false;
    }
    AddToUpdateLog(QStringLiteral("Downloading update.."));
    QString path;
    // No date is passed, so the file keeps the time of the download. With a clock that is right,
    // the next check then finds it no older than the server's file until that one changes on a
    // later day.
    if (DownloadFile(fileName, QFileInfo(local).absolutePath(), path, false, false, 0)) {
        AddToUpdateLog(QStringLiteral("Update downloaded to ") + targetFolder + QStringLiteral("."));
        return true;
    }
    AddToUpdateLog(QStringLiteral("Failed to download ") + fileName + QStringLiteral("."));
    return false;
}

bool UpdateClient::UpdateAvailable()
{
    // While a run is going on the answer is false without any check, so false does not prove that
    // there is no update.
    if (fupdating)
        return false;
    fcheckforupdates = true;
    RunUpdate();
    return fupdateavailable;
}

void UpdateClient::RunFullUpdate()
{
    if (fupdating)
        return;
    // Cleared so that RunUpdate() goes past the build comparison; UpdateAvailable() sets it and it
    // stays set after that call.
    fcheckforupdates = false;
    fupdateavailable = false;
    RunUpdate();
}

void UpdateClient::RunUpdate()
{
    // The waits below handle events, so a click can lead back here before the first run is over.
    if (fupdating)
        return;
    fupdating = true;
    fupdateavailable = false;
    finstallerstarted = false;
    fbuildreceived = false;
    // Cancelling counts for one run only: a Cancel() from before this point is forgotten here.
    m_cancelled = false;
    removePrivateCopies();
    setProgress(0, 100);
    Q_EMIT logCleared();
    AddToUpdateLog(QStringLiteral("Checking updates on ") + fupdatehost + u':' + QString::number(fupdateport)
                   + QStringLiteral(".."));

    int build = 0;
    m_unreachable = false;
    const bool checked = RetrieveBuild(finstallerfile, build, false);
    if (!checked) {
        // Not reached: that line said it all.
        if (!m_unreachable)
            AddToUpdateLog(QStringLiteral("Failed to retrieve build number."));
    } else {
        fserverbuild = build;
        // fserverbuild keeps its old value when a check fails; this flag says whether it belongs
        // to the present run.
        fbuildreceived = true;
        // Only a higher build counts: with 120 here, 121 on the server is an update, while 120 or
        // 119 is not.
        fupdateavailable = fbuild < build;
        AddToUpdateLog(
            (fupdateavailable ? QStringLiteral("Update available (b") : QStringLiteral("No update available (b"))
            + QString::number(build) + QStringLiteral(")."));
        if (!fcheckforupdates && fupdateavailable)
            downloadAndInstall();
    }
    // This closes a connection that downloadAndInstall() may have opened and then not used.
    DisConnect();
    fupdating = false;
    // A check that found nothing out leaves the bar empty: full would read as done.
    setProgress(checked ? 100 : 0, 100);
}

void UpdateClient::downloadAndInstall()
{
    // The build request has closed its connection, so a new one is needed for the first download.
    if (!ConnectToServer(false)) {
        AddToUpdateLog(QStringLiteral("Failed to re-connect."));
        return;
    }

    // The notes go to a folder of our own: a fixed name in the shared
    // temporary folder could be a link someone else planted.
    QTemporaryDir notesFolder(ftempfolder + QStringLiteral("vellum-update-XXXXXX"));
    QString notes;
    QStringList lines;
    // The notes are optional: they are fetched without messages, and if any step here fails the
    // update goes on without them.
    if (notesFolder.isValid() && download(fappnotesfile, notesFolder.path(), notes, true, false, 0, kMaxNotesSize)
        && readNotes(notes, lines)) {
        if (lines.size() > 1) {
            AddToUpdateLog(QStringLiteral("Change notes downloaded."));
            m_core.prompt().information(lines.join(u'\n'));
        }
        ShellDeleteFiles(notes, false, false, true);
    }
    // Fetching the notes and showing them can take any length of time, so a cancel from that time
    // is honoured before the large download begins.
    if (m_cancelled)
        return;

    QString installer;
    // doNotCombine puts the installer straight into the data folder under its bare name, where
    // runInstaller() then works with it.
    if (!DownloadFile(finstallerfile, fmainpath, installer, false, true, 0)) {
        AddToUpdateLog(QStringLiteral("Failed to download update."));
        return;
    }
    AddToUpdateLog(QStringLiteral("Update Downloaded."));
    // When fruninstaller is off, the update ends with the saved file: it has been neither checked
    // against a signature nor started.
    if (fruninstaller)
        runInstaller(installer);
}

bool UpdateClient::downloadSignature(QByteArray& signature)
{
    QString path;
    // The signature is looked for beside the installer, so "setup.exe" needs "setup.exe.minisig"
    // on the server. A missing one is a failure, and the installer is then not started.
    if (!download(finstallerfile + QStringLiteral(".minisig"), fmainpath, path, false, true, 0, kMaxSignatureSize))
        return false;
    const BoundedRead read = readBounded(path, kMaxSignatureSize);
    if (!read.ok()) {
        AddToUpdateLog(QStringLiteral("Cannot read ") + path + QStringLiteral(": ") + read.reason);
        return false;
    }
    signature = read.data;
    return true;
}

SignatureCheck UpdateClient::verify(const QString& installer, const QByteArray& signature)
{
    // Hashing a large installer takes a moment; the window keeps painting,
    // and its Close stops the check.
    if (m_cancelled)
        return SignatureCheck::Cancelled;
    // The result begins as a failure, so a task that ends without writing one can never pass for
    // Verified. The task shares the result and holds copies of everything else, so it needs none
    // of this function's locals.
    auto check = std::make_shared<SignatureCheck>(SignatureCheck::FileUnreadable);
    m_check.start([check, installer, signature, key = m_settings.publicKey](const CancelFlag& cancel) {
        *check = VerifyMinisign(installer, signature, key, &cancel);
    });
    // The events handled during this wait are what let Cancel() reach the running check.
    m_check.wait(m_connection.waitFlags());
    return *check;
}

// The installer is verified and started as a copy in a folder only this
// user can write: the file in the data folder could be replaced between
// the check and the start, and then something unverified would run.
QString UpdateClient::privateCopy(const QString& installer, QString& error)
{
    // fmainpath must end with a separator, or the folder would be made beside the data folder. The
    // six random characters have to match the pattern in removePrivateCopies(), which clears the
    // folder away later.
    QTemporaryDir folder(fmainpath + QStringLiteral("update-XXXXXX"));
    if (!folder.isValid()) {
        error = folder.errorString();
        return QString();
    }
    const QString copy = folder.filePath(QFileInfo(installer).fileName());
    QFile in(installer);
    QFile out(copy);
    if (!in.open(QIODevice::ReadOnly)) {
        error = in.errorString();
        return QString();
    }
    // NewOnly refuses a file that already exists, and the copy is not executable while it is still
    // incomplete.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        error = out.errorString();
        return QString();
    }
    QByteArray buffer(1024 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(buffer.data(), buffer.size());
        // A short write counts as an error just as a failed read does, and the message comes from
        // the file that failed.
        if (n < 0 || (n > 0 && out.write(buffer.constData(), n) != n)) {
            error = n < 0 ? in.errorString() : out.errorString();
            return QString();
        }
        if (n == 0)
            break;
    }
    // Flushing comes first so that a late write error shows up before the copy is made executable.
    if (!out.flush() || !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        error = out.errorString();
        return QString();
    }
    // The copy must be closed before it is started: Linux refuses to run a file that is still open
    // for writing.
    out.close();
    // Until here each early return deletes the folder with the partial copy. From now on the
    // caller owns it, and runInstaller() removes it unless the installer was started.
    folder.setAutoRemove(false);
    return copy;
}

void UpdateClient::removePrivateCopies()
{
    // What an earlier update left: its installer has long been started.
    const QDir data(fmainpath);
    // This runs at the beginning of an update and not right after a start, because the installer
    // then still runs from its folder. Only folders with exactly six characters after "update-"
    // match.
    for (const QString& name : data.entryList({QStringLiteral("update-??????")}, QDir::Dirs | QDir::NoDotAndDotDot))
        QDir(data.filePath(name)).removeRecursively();
}

void UpdateClient::runInstaller(const QString& installer)
{
    const QString folder = QFileInfo(installer).absolutePath();
    QByteArray signature;
    bool started = false;
    // The signature is fetched before the copy is made, so without one no large file is copied for
    // nothing.
    if (!downloadSignature(signature)) {
        AddToUpdateLog(QStringLiteral("No signature for the installer."));
    } else {
        QString error;
        const QString copy = privateCopy(installer, error);
        if (copy.isEmpty()) {
            AddToUpdateLog(QStringLiteral("Cannot copy the installer for verification: ") + error);
        } else {
            const SignatureCheck check = verify(copy, signature);
            AddToUpdateLog(SignatureCheckText(check));
            // Started directly, never through a shell, in the folder the update was saved to.
            started = check == SignatureCheck::Verified && !m_cancelled
                && QProcess::startDetached(copy, QStringList(), folder);
            // Only the private copy goes. The downloaded installer stays in the data folder, which
            // is the place named in the messages below.
            if (!started)
                QDir(QFileInfo(copy).absolutePath()).removeRecursively();
        }
    }
    // A started installer ends the matter here, and its private folder stays because the program
    // runs from it.
    if (started) {
        finstallerstarted = true;
        AddToUpdateLog(QStringLiteral("Installer started."));
        return;
    }
    // Every failure ends up here, whether the signature, the copy, the check or the start went
    // wrong. The log already has a line for the first three, and the person is shown the folder
    // with the saved file.
    const QString shown = QDir::toNativeSeparators(folder);
    AddToUpdateLog(QStringLiteral("Failed to execute installer. Update saved to ") + shown);
    m_core.prompt().error(QStringLiteral("Failed to execute installer.\nUpdate saved to\n") + shown);
    m_core.desktop().exploreFolder(folder);
}
