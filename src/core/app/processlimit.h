#pragma once

// Keeps the program to one running copy per user session: the first copy
// holds a lock named after the instance; a copy that finds it held reports
// that through Exists and OnExists and is expected to end, after handing
// its command line to the running copy (SendToRunning), which hears it
// through OnMessage.

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class SingleInstanceLock;

class TOrb_processlimit : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString Instance READ Instance WRITE SetInstance)
    Q_PROPERTY(bool Exists READ Exists STORED false)
    Q_PROPERTY(QString Version READ Version STORED false CONSTANT)

public:
    explicit TOrb_processlimit(QObject* parent = nullptr);
    ~TOrb_processlimit() override;

    QString Instance() const { return m_instance; }
    void SetInstance(const QString& name);
    bool Exists() const { return m_exists; }
    QString Version() const;

    // Claims the lock; the owner calls it once, after setting Instance.
    // Later calls do nothing. A second claim of the same name fails even
    // inside the same process, so a process claims once.
    void Loaded();

    // A look without claiming: whether another holder has the instance now
    // (for the program entry's early check before the window exists).
    static bool AnotherCopyRunning(const QString& instance);

    // The holder listens for later starts; false when it cannot.
    bool Listen();
    // A later start hands its arguments to the running copy and waits for
    // the copy to take them; false when no copy answered within `timeoutMs`.
    static bool SendToRunning(const QString& instance, const QStringList& arguments, int timeoutMs = 5000);

Q_SIGNALS:
    void OnExists();
    // A later start handed over its arguments.
    void OnMessage(const QStringList& arguments);

private:
    QString m_instance = QStringLiteral("SingleInstance");
    bool m_exists = false;
    bool m_loaded = false;
    std::unique_ptr<SingleInstanceLock> m_lock;
    QLocalServer* m_server = nullptr;
};
