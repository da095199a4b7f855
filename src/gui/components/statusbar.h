#pragma once

// A status bar that holds other widgets (the progress bar and its text) and
// can hide itself until the pointer comes near its lower edge.

#include <QStatusBar>

class QTimer;

class TOrb_statusbar : public QStatusBar
{
    Q_OBJECT
    Q_PROPERTY(bool AutoHide READ AutoHide WRITE SetAutoHide)
    Q_PROPERTY(QString Version READ Version STORED false CONSTANT)

public:
    explicit TOrb_statusbar(QWidget* parent = nullptr);

    bool AutoHide() const { return m_autoHide; }
    void SetAutoHide(bool value);
    QString Version() const;
    // The end of loading: an auto-hiding bar starts hidden.
    void Loaded();
    // One tick of the 100 ms check, with the pointer at `globalPos`.
    void CheckPointer(const QPoint& globalPos);

private:
    bool m_autoHide = false;
    QTimer* m_timer;
};
