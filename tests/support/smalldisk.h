#pragma once

// A small tmpfs mounted for a test that needs a full or read-only disk.
// Mounting needs root: callers skip when mounted() is false.

#include <QDir>
#include <QProcess>
#include <QString>

#include <unistd.h>

class SmallDisk
{
public:
    SmallDisk(const QString& where, const QString& options)
        : m_where(where)
    {
        QDir().mkpath(where);
        m_mounted = ::geteuid() == 0
            && QProcess::execute(QStringLiteral("mount"),
                                 {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"), options,
                                  QStringLiteral("tmpfs"), where})
                == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {m_where});
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return m_mounted; }
    bool remountReadOnly()
    {
        return QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,ro"), m_where})
            == 0;
    }

private:
    QString m_where;
    bool m_mounted = false;
};
