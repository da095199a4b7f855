#include "windowstore.h"

#include "app/settings.h"

namespace {

const QString kLeft = QStringLiteral("left");
const QString kTop = QStringLiteral("top");
const QString kWidth = QStringLiteral("width");
const QString kHeight = QStringLiteral("height");

} // namespace

WindowStore::WindowStore(const tsettingsdata& settings)
    : m_settings(settings)
{
}

IniFile WindowStore::current() const
{
    // Read afresh each time (a few small reads per dialog): the settings
    // and other windows write the file in between. Without a data folder
    // there is no file.
    IniFile ini;
    if (!m_settings.mainpath.isEmpty())
        ini.load(SettingsFileName(m_settings));
    for (const Pending& p : m_pending)
        ini.writeString(p.section, p.key, p.value);
    return ini;
}

QRect WindowStore::place(const QString& section, const QRect& defaults, const QRect& screen) const
{
    const IniFile ini = current();
    const QRect stored(ini.readInteger(section, kLeft, defaults.left()), ini.readInteger(section, kTop, defaults.top()),
                       ini.readInteger(section, kWidth, defaults.width()),
                       ini.readInteger(section, kHeight, defaults.height()));
    return PlaceOnScreen(stored, screen);
}

void WindowStore::setPlace(const QString& section, const QRect& place)
{
    writeInteger(section, kLeft, place.left());
    writeInteger(section, kTop, place.top());
    writeInteger(section, kWidth, place.width());
    writeInteger(section, kHeight, place.height());
}

int WindowStore::readInteger(const QString& section, const QString& key, int defaultValue) const
{
    return current().readInteger(section, key, defaultValue);
}

bool WindowStore::readBool(const QString& section, const QString& key, bool defaultValue) const
{
    return current().readBool(section, key, defaultValue);
}

QString WindowStore::readString(const QString& section, const QString& key, const QString& defaultValue) const
{
    return current().readString(section, key, defaultValue);
}

void WindowStore::writeInteger(const QString& section, const QString& key, int value)
{
    writeString(section, key, QString::number(value));
}

void WindowStore::writeBool(const QString& section, const QString& key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void WindowStore::writeString(const QString& section, const QString& key, const QString& value)
{
    // A value the file already holds needs no write.
    const IniFile ini = current();
    if (ini.valueExists(section, key) && ini.readString(section, key) == value)
        return;
    for (Pending& p : m_pending) {
        if (p.section.compare(section, Qt::CaseInsensitive) == 0 && p.key.compare(key, Qt::CaseInsensitive) == 0) {
            p.value = value;
            return;
        }
    }
    m_pending.append({section, key, value});
}

bool WindowStore::save(QString* error)
{
    if (m_pending.isEmpty() || m_settings.mainpath.isEmpty())
        return true;
    // Merged into the file as it is now, so that values the settings wrote
    // since it was read are kept.
    IniFile ini = current();
    if (!ini.save()) {
        if (error)
            *error = ini.errorString();
        return false;
    }
    m_pending.clear();
    return true;
}

QRect CorrectWindowPosition(const QRect& stored, const QSize& screen)
{
    QRect r = stored;
    int left = r.left();
    int top = r.top();
    if (left < 0)
        left = 0;
    if (top < 0)
        top = 0;
    if (left > screen.width())
        left = screen.width() - r.width();
    if (top > screen.height())
        top = screen.height() - r.height();
    r.moveTo(left, top);
    return r;
}

QRect PlaceOnScreen(const QRect& stored, const QRect& screen)
{
    if (screen.isEmpty())
        return stored;
    // The correction works on sizes; a screen that does not start at 0,0
    // (a panel on the left, a second monitor) is corrected in its own frame.
    const QRect local = CorrectWindowPosition(stored.translated(-screen.topLeft()), screen.size());
    return local.translated(screen.topLeft());
}
