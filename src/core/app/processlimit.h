#pragma once

// Keeps the program to one running copy per user session: the first copy
// holds a lock named after the instance; a copy that finds it held reports
// that through Exists and OnExists and is expected to end.

#include <QObject>
#include <QString>

#include <memory>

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

    QString Instance() const { return fInstance; }
    void SetInstance(const QString& name);
    bool Exists() const { return fExists; }
    QString Version() const;

    // Claims the lock; the owner calls it once, after setting Instance.
    // Later calls do nothing. A second claim of the same name fails even
    // inside the same process, so a process claims once.
    void Loaded();

    // A look without claiming: whether another holder has the instance now
    // (for the program entry's early check before the window exists).
    static bool AnotherCopyRunning(const QString& instance);

Q_SIGNALS:
    void OnExists();

private:
    QString fInstance = QStringLiteral("SingleInstance");
    bool fExists = false;
    bool fLoaded = false;
    std::unique_ptr<SingleInstanceLock> fLock;
};
