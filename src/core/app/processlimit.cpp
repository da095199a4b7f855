#include "processlimit.h"

#include "platform/singleinstance.h"

TOrb_processlimit::TOrb_processlimit(QObject* parent)
    : QObject(parent)
{
}

TOrb_processlimit::~TOrb_processlimit() = default;

void TOrb_processlimit::SetInstance(const QString& name)
{
    fInstance = name.isEmpty() ? QStringLiteral("SingleInstance") : name;
}

QString TOrb_processlimit::Version() const
{
    return QStringLiteral("1.0");
}

void TOrb_processlimit::Loaded()
{
    if (fLoaded)
        return;
    fLoaded = true;
    fLock = SingleInstanceLock::create();
    fExists = !fLock->tryAcquire(fInstance);
    if (fExists)
        Q_EMIT OnExists();
}

bool TOrb_processlimit::AnotherCopyRunning(const QString& instance)
{
    auto probe = SingleInstanceLock::create();
    const bool taken = !probe->tryAcquire(instance.isEmpty() ? QStringLiteral("SingleInstance") : instance);
    probe->release();
    return taken;
}
