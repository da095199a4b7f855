/*
 * Places the log box beside a lock picture and turns events on the picture's label into hints,
 * redraws and lockClicked(). The panel watches the label through an event filter. Sizing passes
 * through both handlers: resizeEvent() makes the label as wide as the log box is high, and the
 * label's own resize then reaches eventFilter(), which redraws the picture through
 * setLockPicture().
 */
#include "logpanel.h"

#include "components/language.h"

#include "app/logbox.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

LogPanel::LogPanel(QWidget* parent)
    : QGroupBox(QStringLiteral("Log"), parent)
{
    setObjectName(QStringLiteral("groupLog"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 2, 6, 6);
    m_logBox = new TLogBox(this);
    m_logBox->setObjectName(QStringLiteral("logBox"));
    TOrb_Language::SetTranslated(m_logBox, false);
    m_lockImage = new QLabel(this);
    m_lockImage->setObjectName(QStringLiteral("imageLock"));
    TOrb_Language::SetTranslated(m_lockImage, false);
    m_lockImage->setAlignment(Qt::AlignCenter);
    m_lockImage->setMinimumSize(16, 16);
    m_lockImage->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    m_lockImage->setCursor(Qt::PointingHandCursor);
    m_lockImage->installEventFilter(this);
    row->addWidget(m_logBox, 1);
    row->addWidget(m_lockImage);
}

void LogPanel::setLockPicture(const QString& name)
{
    m_lockPicture = name;
    if (name.isEmpty()) {
        m_lockImage->clear();
        m_lockImage->setToolTip(QString());
        return;
    }
    const QPixmap picture(QStringLiteral(":/pictures/") + name + QStringLiteral(".png"));
    // Never larger than drawn: a blown-up padlock only gets blurred.
    const int side = std::clamp(std::min(m_lockImage->width(), m_lockImage->height()) - 8, 16, picture.width());
    m_lockImage->setPixmap(picture.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

bool LogPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_lockImage) {
        if (event->type() == QEvent::Enter) {
            // Asked for on each entry, so the hint can follow the current state; without a picture
            // it is emptied.
            m_lockImage->setToolTip(m_lockPicture.isEmpty() || !m_hint ? QString() : m_hint());
        } else if (event->type() == QEvent::MouseButtonRelease && !m_lockPicture.isEmpty()) {
            Q_EMIT lockClicked();
            return true;
        } else if (event->type() == QEvent::Resize && !m_lockPicture.isEmpty()) {
            // Scales again from the resource, not from the pixmap shown, so repeated resizing
            // loses no sharpness.
            setLockPicture(m_lockPicture);
        }
    }
    return QGroupBox::eventFilter(watched, event);
}

void LogPanel::resizeEvent(QResizeEvent* event)
{
    QGroupBox::resizeEvent(event);
    // The picture stays square whatever the splitter does.
    const int side = m_logBox->height();
    // Skips a box that has no height yet and a width that already fits, which avoids needless
    // layout rounds.
    if (side > 0 && m_lockImage->width() != side)
        m_lockImage->setFixedWidth(side);
}
