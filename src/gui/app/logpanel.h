#pragma once

// The "Log" group at the bottom of the main window: the log box and, at its
// right, the lock picture, kept square whatever the splitter does.

#include <QGroupBox>

#include <functional>

class QLabel;
class TLogBox;

class LogPanel : public QGroupBox
{
    Q_OBJECT

public:
    explicit LogPanel(QWidget* parent = nullptr);

    TLogBox* logBox() const { return m_logBox; }
    QLabel* lockImage() const { return m_lockImage; }

    // "lock", "unlock" or empty for no picture (no project open).
    void setLockPicture(const QString& name);
    QString lockPicture() const { return m_lockPicture; }
    // The hint shown when the pointer enters the picture.
    void setLockHint(std::function<QString()> hint) { m_hint = std::move(hint); }

Q_SIGNALS:
    // The picture was clicked while a project is open.
    void lockClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    TLogBox* m_logBox = nullptr;
    QLabel* m_lockImage = nullptr;
    QString m_lockPicture;
    std::function<QString()> m_hint;
};
