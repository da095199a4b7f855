#include "windowplacement.h"

#include "app/vellumcore.h"
#include "app/windowstore.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QVariant>
#include <QWidget>

namespace {

// A child of the window, so it goes when the window goes. Its destructor
// runs while the window's own parts are still there, after the dialog's
// destructor has handed its other values to the store. A window never shown
// nor placed has no place of its own to keep (Qt reports 0,0), only its
// size: it keeps opening centred over the main window until it has been seen.
class PlacementKeeper : public QObject
{
public:
    PlacementKeeper(QWidget& window, VellumCore& core, const QString& section, bool placed)
        : QObject(&window)
        , m_window(window)
        , m_core(&core)
        , m_section(section)
        , m_placed(placed)
    {
        window.installEventFilter(this);
    }

    ~PlacementKeeper() override
    {
        // Tests may end the core before a window they forgot.
        if (!m_core)
            return;
        WindowStore& store = m_core->windows();
        const QRect place = m_window.geometry();
        if (m_placed || m_window.testAttribute(Qt::WA_Moved)) {
            store.setPlace(m_section, place);
        } else {
            store.writeInteger(m_section, QStringLiteral("width"), place.width());
            store.writeInteger(m_section, QStringLiteral("height"), place.height());
        }
        store.save();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_window && event->type() == QEvent::Show && !m_placed && m_core) {
            m_placed = true;
            // Handed over at once, so that the section starts with the
            // place, before any value the dialog keeps besides.
            m_core->windows().setPlace(m_section, m_window.geometry());
        }
        return false;
    }

private:
    QWidget& m_window;
    QPointer<VellumCore> m_core;
    QString m_section;
    bool m_placed;
};

// A window placed with setGeometry() is placed by its inside; shown again
// after being hidden, Qt hands the window manager the same place as the
// frame's. Setting the place again before it is shown restores the first
// reading. A window moved while hidden was placed anew and is left alone.
class ShownAgain : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if ((type != QEvent::Hide && type != QEvent::Show) || event->spontaneous() || !watched->isWidgetType())
            return false;
        auto* window = static_cast<QWidget*>(watched);
        if (window->windowType() != Qt::Window && window->windowType() != Qt::Dialog)
            return false;
        static const char* const kHiddenAt = "vellumHiddenAt";
        if (type == QEvent::Hide) {
            window->setProperty(kHiddenAt, window->geometry());
        } else {
            const QVariant hiddenAt = window->property(kHiddenAt);
            if (hiddenAt.isValid() && hiddenAt.toRect() == window->geometry())
                window->setGeometry(hiddenAt.toRect());
        }
        return false;
    }
};

} // namespace

void KeepPlacesWhenShownAgain()
{
    static QPointer<ShownAgain> filter;
    if (filter || !qApp)
        return;
    filter = new ShownAgain(qApp);
    qApp->installEventFilter(filter);
}

bool HasKeptPlace(VellumCore& core, const QString& section)
{
    // Earlier versions kept 0,0 for windows never shown; that is no place.
    const WindowStore& store = core.windows();
    return !store.readString(section, QStringLiteral("left")).isEmpty()
        && (store.readInteger(section, QStringLiteral("left"), 0) != 0
            || store.readInteger(section, QStringLiteral("top"), 0) != 0);
}

void KeepPlacement(QWidget& window, VellumCore& core, const QString& section, const QRect& designed)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    const QRect place = core.windows().place(section, designed.isNull() ? window.geometry() : designed, area);
    const bool placed = HasKeptPlace(core, section);
    if (placed) {
        window.setGeometry(FitOnScreen(place, area));
        core.windows().setPlace(section, place);
    } else {
        window.resize(FitOnScreen(place, area).size()); // unmoved, it opens centred over its parent
    }
    new PlacementKeeper(window, core, section, placed);
}

QRect FitOnScreen(const QRect& place, const QRect& screen)
{
    if (screen.isEmpty())
        return place;
    // The frame is the window manager's and unknown before the window is
    // shown: room for a title bar and borders below and right of the
    // window's position, which is where its frame starts.
    const QSize frame(16, 40);
    const QSize size = place.size().boundedTo(screen.size() - frame);
    QRect framed(place.topLeft(), size + frame);
    framed.moveRight(std::min(framed.right(), screen.right()));
    framed.moveBottom(std::min(framed.bottom(), screen.bottom()));
    framed.moveLeft(std::max(framed.left(), screen.left()));
    framed.moveTop(std::max(framed.top(), screen.top()));
    return QRect(framed.topLeft(), size);
}
