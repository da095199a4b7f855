#include "language.h"

#include "common/languagetexts.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMetaProperty>
#include <QSet>
#include <QStackedWidget>
#include <QTabWidget>

namespace {

enum Property { Title, Caption, Text, Hint };
constexpr const char* kPropertyNames[] = {"Title", "Caption", "Text", "Hint"};
constexpr const char* kUntranslated = "vellumUntranslated";

// A window collected under its own name: not the popup menus, tool tips and
// the like, which belong to the window they open from.
bool isOwnWindow(const QWidget* widget)
{
    if (!widget->isWindow() || qobject_cast<const QMenu*>(widget))
        return false;
    const Qt::WindowType type = widget->windowType();
    return type != Qt::Popup && type != Qt::ToolTip && type != Qt::Desktop && type != Qt::SplashScreen;
}

QMetaProperty ownProperty(const QObject* object, const char* name)
{
    const QMetaObject* meta = object->metaObject();
    const int index = meta->indexOfProperty(name);
    if (index < 0)
        return QMetaProperty();
    const QMetaProperty property = meta->property(index);
    return property.metaType().id() == QMetaType::QString ? property : QMetaProperty();
}

// The tab widget showing `widget` as one of its pages, and the page's index.
QTabWidget* tabOf(const QWidget* widget, int& index)
{
    auto* stack = qobject_cast<QStackedWidget*>(widget->parentWidget());
    auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
    index = tabs ? tabs->indexOf(const_cast<QWidget*>(widget)) : -1;
    return index >= 0 ? tabs : nullptr;
}

// An action's tool tip when somebody set one (Qt makes one of the text otherwise).
bool ownToolTip(const QAction* action)
{
    QString stripped = action->text();
    stripped.remove(QStringLiteral("..."));
    for (qsizetype i = 0; i < stripped.size(); ++i) {
        if (stripped.at(i) == u'&')
            stripped.remove(i, 1);
    }
    return action->toolTip() != stripped.trimmed();
}

bool readText(const QObject* object, int property, QString& value)
{
    const auto* widget = qobject_cast<const QWidget*>(object);
    const auto* action = qobject_cast<const QAction*>(object);
    switch (property) {
    case Caption:
        if (widget && isOwnWindow(widget)) {
            value = widget->windowTitle();
            return true;
        }
        if (const auto* menu = qobject_cast<const QMenu*>(object)) {
            value = menu->title();
            return true;
        }
        if (const auto* group = qobject_cast<const QGroupBox*>(object)) {
            value = group->title();
            return true;
        }
        if (const auto* button = qobject_cast<const QAbstractButton*>(object)) {
            value = button->text();
            return true;
        }
        if (const auto* label = qobject_cast<const QLabel*>(object)) {
            value = label->text();
            return true;
        }
        if (action) {
            value = action->isSeparator() ? QString() : action->text();
            return !action->isSeparator();
        }
        if (widget) {
            int index = -1;
            if (const QTabWidget* tabs = tabOf(widget, index)) {
                value = tabs->tabText(index);
                return true;
            }
        }
        break;
    case Hint:
        if (widget) {
            value = widget->toolTip();
            return true;
        }
        if (action) {
            value = ownToolTip(action) ? action->toolTip() : QString();
            return true;
        }
        return false;
    default: break;
    }
    if (const QMetaProperty own = ownProperty(object, kPropertyNames[property]); own.isValid()) {
        value = own.read(object).toString();
        return true;
    }
    return false;
}

void writeText(QObject* object, int property, const QString& value)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (property == Caption) {
        if (widget && isOwnWindow(widget))
            return widget->setWindowTitle(value);
        if (auto* menu = qobject_cast<QMenu*>(object))
            return menu->setTitle(value);
        if (auto* group = qobject_cast<QGroupBox*>(object))
            return group->setTitle(value);
        if (auto* button = qobject_cast<QAbstractButton*>(object))
            return button->setText(value);
        if (auto* label = qobject_cast<QLabel*>(object))
            return label->setText(value);
        if (auto* action = qobject_cast<QAction*>(object))
            return action->setText(value);
        int index = -1;
        if (QTabWidget* tabs = widget ? tabOf(widget, index) : nullptr)
            return tabs->setTabText(index, value);
    } else if (property == Hint) {
        if (widget)
            return widget->setToolTip(value);
        if (auto* action = qobject_cast<QAction*>(object))
            return action->setToolTip(value);
    }
    if (const QMetaProperty own = ownProperty(object, kPropertyNames[property]); own.isValid())
        own.write(object, value);
}

bool digitsOnly(const QString& text)
{
    for (const QChar c : text) {
        if (!c.isDigit())
            return false;
    }
    return true;
}

// Texts that are not worth translating: nothing, a separator, a number, or
// the object's own name (a placeholder nobody replaced).
bool collectable(const QObject* object, int property, const QString& value)
{
    if (value.isEmpty() || value == QLatin1String("-"))
        return false;
    if (property == Hint)
        return true;
    return value != object->objectName() && !digitsOnly(value);
}

// Files the program writes itself: the locale's encoding, CR LF.
TextFormat ourFormat()
{
    TextFormat format;
    format.lineBreak = "\r\n";
    return format;
}

bool isTextFile(const QStringList& lines)
{
    for (const QString& line : lines) {
        if (line.contains(QChar::ReplacementCharacter) || line.contains(QChar(0)))
            return false;
    }
    return true;
}

} // namespace

TOrb_Language::TOrb_Language(QObject* parent)
    : QObject(parent)
{
}

void TOrb_Language::SetTranslated(QObject* object, bool translated)
{
    object->setProperty(kUntranslated, translated ? QVariant() : QVariant(true));
}

void TOrb_Language::forEachText(const std::function<void(const QString&, QObject*, int)>& visit) const
{
    QList<QWidget*> windows;
    if (Windows) {
        windows = Windows();
    } else {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (isOwnWindow(widget))
                windows << widget;
        }
        std::sort(windows.begin(), windows.end(),
                  [](const QWidget* a, const QWidget* b) { return a->objectName() < b->objectName(); });
    }
    const QString application = qApp->objectName().isEmpty() ? QStringLiteral("Application") : qApp->objectName();

    const auto visitObject = [&visit](const QString& owner, QObject* object) {
        const QString name = object->objectName();
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_")))
            return;
        for (int property = Title; property <= Hint; ++property)
            visit(owner + u'.' + name + u'.' + QLatin1String(kPropertyNames[property]), object, property);
    };
    std::function<void(const QString&, QObject*)> walk = [&](const QString& owner, QObject* parent) {
        for (QObject* child : parent->children()) {
            if (child->property(kUntranslated).toBool())
                continue;
            // A dialog is a window of its own, collected under its own name.
            if (auto* widget = qobject_cast<QWidget*>(child); widget && isOwnWindow(widget))
                continue;
            visitObject(owner, child);
            walk(owner, child);
        }
    };
    for (QWidget* window : std::as_const(windows)) {
        if (window->objectName().isEmpty() || window->property(kUntranslated).toBool())
            continue;
        visitObject(application, window);
        walk(window->objectName(), window);
    }
}

bool TOrb_Language::RetrieveTexts()
{
    All.clear();
    QSet<QString> seen;
    forEachText([this, &seen](const QString& key, QObject* object, int property) {
        QString value;
        if (!readText(object, property, value) || !collectable(object, property, value))
            return;
        // Objects of one window share a name now and then (each context
        // menu's "Cancel"); the first one's text stands for all.
        const QString folded = key.toLower();
        if (seen.contains(folded))
            return;
        seen.insert(folded);
        All << LanguageTexts::makeLine(key, value);
    });
    return true;
}

bool TOrb_Language::OpenLanguage(const QString& fileName, bool applyTexts)
{
    m_lastError.clear();
    RetrieveTexts();
    Translations.clear();
    m_format = ourFormat();
    if (QFileInfo::exists(fileName)) {
        TextFileLines file;
        QString why;
        // A translation of every window's texts is some tens of kilobytes.
        if (!ReadTextLines(fileName, qint64(4) << 20, file, &why)) {
            m_lastError =
                QStringLiteral("The language file \"") + fileName + QStringLiteral("\" cannot be read: ") + why;
            return false;
        }
        if (!isTextFile(file.lines)) {
            m_lastError = QStringLiteral("The language file \"") + fileName
                + QStringLiteral("\" is not a text file in the expected encoding.");
            return false;
        }
        // "key = text" is read as "key=text", wherever the blanks stand.
        bool anyKey = false;
        for (QString& line : file.lines) {
            line.replace(QStringLiteral(" = "), QStringLiteral("="));
            anyKey = anyKey || !LanguageTexts::keyOf(line).isEmpty();
        }
        if (!anyKey && !file.lines.join(QString()).trimmed().isEmpty()) {
            m_lastError = QStringLiteral("The language file \"") + fileName
                + QStringLiteral("\" holds no line of the form key=text.");
            return false;
        }
        Translations = file.lines;
        m_format = file.format;
    }
    for (const QString& line : std::as_const(Translations)) {
        const QString key = LanguageTexts::keyOf(line);
        if (!key.isEmpty())
            LanguageTexts::setText(All, key, LanguageTexts::textOf(line));
    }
    return applyTexts ? ApplyTexts() : true;
}

bool TOrb_Language::ApplyTexts()
{
    UnTranslated.clear();
    forEachText([this](const QString& key, QObject* object, int property) {
        QString current;
        if (!readText(object, property, current))
            return;
        const int inAll = LanguageTexts::indexOfKey(All, key);
        if (inAll < 0)
            return;
        const int translated = LanguageTexts::indexOfKey(Translations, key);
        if (translated < 0) {
            UnTranslated << LanguageTexts::makeLine(key,
                                                    LanguageTexts::shownText(LanguageTexts::textOf(All.at(inAll))));
            return;
        }
        const QString text = LanguageTexts::textOf(Translations.at(translated));
        if (!text.isEmpty())
            writeText(object, property, LanguageTexts::shownText(text));
    });
    return true;
}

bool TOrb_Language::SaveLanguage(const QString& fileName)
{
    return WriteTextLines(fileName, {All, ourFormat()});
}

bool TOrb_Language::AppendUnTranslated(const QString& fileName)
{
    if (UnTranslated.isEmpty())
        return false;
    if (LanguageTexts::indexOfKey(Translations, LanguageTexts::keyOf(UnTranslated.first())) < 0)
        Translations << UnTranslated;
    return WriteTextLines(fileName, {Translations, m_format});
}
