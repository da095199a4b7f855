#pragma once

// The update window's work without the window: asks the update server for
// the installer's build, downloads the change notes and the installer,
// checks the installer's signature and starts it. What a person sees goes
// out as signals (log lines, the progress bar and its caption) and through
// the prompt (the change notes, the failure box); the window, vellum-cli
// and the tests listen to the same signals.

#include "common/offthread.h"
#include "update/minisign.h"
#include "update/updateconnection.h"
#include "update/updateprotocol.h"
#include "update/updatesettings.h"

#include <QObject>
#include <QStringList>

class VellumCore;

class UpdateClient : public QObject
{
    Q_OBJECT

public:
    // Reads "InternetUpdate.ini" from the data folder once; the own build
    // is the fourth number of the program's version.
    explicit UpdateClient(VellumCore& core, QObject* parent = nullptr);
    UpdateClient(VellumCore& core, const UpdateSettings& settings, QObject* parent = nullptr);

    const UpdateSettings& Settings() const { return m_settings; }
    void SetServer(const QString& host, int port);
    int OwnBuild() const { return fbuild; }
    // The build the server announced at the last check, when it answered
    // (any number, -1 included).
    int ServerBuild() const { return fserverbuild; }
    bool ServerBuildReceived() const { return fbuildreceived; }

    // Silent check: false at once while a check runs; otherwise runs the
    // check alone and tells whether a newer build exists.
    bool UpdateAvailable();
    // The full update, as opening the window starts it.
    void RunFullUpdate();
    // The check, then (unless only checking) the download and the installer.
    void RunUpdate();

    bool RetrieveBuild(const QString& fileName, int& build, bool noMessages);
    bool RetrieveDate(const QString& fileName, int& day, bool noMessages);
    bool RetrieveList(const QString& masks, QStringList& list, QChar separator, bool noMessages);
    // GETFILE into `folder` + the file name (its bare name with
    // `doNotCombine`, else joined as JoinOverlapping does). `resultPath` is
    // set in every case. A non-zero `date` becomes the file's time.
    bool DownloadFile(const QString& fileName, const QString& folder, QString& resultPath, bool noComments,
                      bool doNotCombine, double date);
    // Replaces a local file by the server's copy when the server's is of a later day.
    bool UpdateIndividualFile(const QString& fileName, const QString& targetFolder, bool showMessages);

    void AddToUpdateLog(const QString& text, bool addDateTime = true);
    bool CheckingUpdates() const { return fupdating; }
    bool Downloading() const { return fdownloading; }
    bool UpdateAvailableFound() const { return fupdateavailable; }
    // True once a verified installer was started: the program is to end.
    bool InstallerStarted() const { return finstallerstarted; }
    bool DisConnect();

    // Ends the request in progress and the check around it (the window's
    // Close during a check).
    void Cancel();
    // While a window shows the check, its buttons work during waits.
    void SetUserInputDuringWaits(bool allowed);

Q_SIGNALS:
    void logCleared();
    void logLine(const QString& line);
    // The progress bar: position of maximum, and the text written over it.
    void progressChanged(qint64 position, qint64 maximum);
    void captionChanged(const QString& caption);

private:
    bool ConnectToServer(bool noMessages);
    // A configured name with a control character or a "." or ".." part is
    // neither asked for nor written; says so unless `noMessages`.
    bool usableName(const QString& name, bool noMessages);
    // A usable `argument`, then the connection for its request.
    bool connectFor(const QString& argument, bool noMessages);
    // One request on the connection connectFor opened, closed afterwards
    // on every path. Logs why it failed unless `noMessages`.
    bool request(UpdateCommand command, const QString& argument, UpdateReplyParser& parser, bool noMessages);
    bool download(const QString& fileName, const QString& folder, QString& resultPath, bool noComments,
                  bool doNotCombine, double date, qint64 maxSize);
    void downloadAndInstall();
    bool downloadSignature(QByteArray& signature);
    SignatureCheck verify(const QString& installer, const QByteArray& signature);
    void runInstaller(const QString& installer);
    // The installer copied into a new folder of the data folder that only
    // this user may change; empty with `error` when that failed.
    QString privateCopy(const QString& installer, QString& error);
    void removePrivateCopies();
    void setProgress(qint64 position, qint64 maximum);

    VellumCore& m_core;
    UpdateSettings m_settings;
    UpdateConnection m_connection;
    OffThreadJob m_check; // the installer's signature

    QString fupdatehost;
    int fupdateport = 4995;
    QString fheadername;
    QString finstallerfile;
    QString fappnotesfile;
    bool fruninstaller = true;
    int fbuild = 0;
    QString fmainpath;
    QString ftempfolder;
    bool fupdating = false;
    bool fcheckforupdates = false;
    bool fupdateavailable = false;
    bool fdownloading = false;
    int fserverbuild = -1;
    bool fbuildreceived = false;
    bool finstallerstarted = false;
    bool m_cancelled = false;
    bool m_unreachable = false; // the last connection failed: the server was not reached
};
