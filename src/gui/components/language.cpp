#include "language.h"

#include "common/boundedread.h"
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
// The shipped translation is some 20 KB; a file a thousand times larger is
// no translation of these windows.
constexpr qint64 kLanguageFileCap = 16 * 1024 * 1024;

// A window collected under its own name: not the popup menus, tool tips and
// the like, which belong to the window they open from.
bool isOwnWindow(const QWidget* widget)
{
    if (!widget->isWindow() || qobject_cast<const QMenu*>(widget))
        return false;
    // windowType() leaves out the window hint flags, so a plain comparison works for windows with
    // extra flags too.
    const Qt::WindowType type = widget->windowType();
    return type != Qt::Popup && type != Qt::ToolTip && type != Qt::Desktop && type != Qt::SplashScreen;
}

// Finds declared QString properties only; otherwise the result is invalid, which callers test with
// isValid(). Names are case-sensitive: "Text" finds the one TOrb_headercontrol declares, not the
// "text" of a QLabel.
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
    // QTabWidget keeps its pages in an inner QStackedWidget, so the tab widget is the page's
    // grandparent.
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
    // After a removal the loop steps over the character that moved into its place, so a doubled
    // mark keeps one: "&Open..." becomes "Open" and "A && B" becomes "A & B".
    for (qsizetype i = 0; i < stripped.size(); ++i) {
        if (stripped.at(i) == u'&')
            stripped.remove(i, 1);
    }
    return action->toolTip() != stripped.trimmed();
}

// True means the object has such a text, even an empty one; false means the property does not
// apply to it. Title and Text come from declared properties alone, whereas Caption tries Qt's own
// texts first and falls back to a declared property.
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
        // Reached after the tests above, so a page that is itself a group box gives its own title
        // and not the tab's text.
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
            // A tool tip that Qt derived from the text reads as empty, which keeps it out of the
            // collected texts.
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

// Tries the kinds of object in the same order as readText. The two have to stay in step, or a
// translation would land in another place than the text it was made from.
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

// True for an empty text as well, which collectable has turned away before it asks. "125" counts
// as a number, "1.0" does not because of the point.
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
    // A tool tip is kept even when it is a number or equals the object's name.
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
    // The replacement character stands where bytes could not be decoded, and a null character does
    // not belong in text; one of either rejects the file. An empty file passes.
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
    // Setting an invalid QVariant removes a dynamic property, so `true` clears the mark instead of
    // storing a value.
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
        if (window->objectName().isEmpty())
            continue;
        // A window marked so sets its title at run time; its parts are texts still.
        if (!window->property(kUntranslated).toBool())
            visitObject(application, window);
        walk(window->objectName(), window);
    }
}

// Rebuilds All from what the windows show at the moment of the call, which after ApplyTexts means
// the translated texts.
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
        const BoundedRead read = readBounded(fileName, kLanguageFileCap);
        if (!read.ok()) {
            m_lastError =
                QStringLiteral("The language file \"") + fileName + QStringLiteral("\" cannot be read: ") + read.reason;
            return false;
        }
        TextFileLines file = DecodeTextLines(read.data);
        if (!isTextFile(file.lines)) {
            m_lastError = QStringLiteral("The language file \"") + fileName
                + QStringLiteral("\" is not a text file in the expected encoding.");
            return false;
        }
        // "key = text" is read as "key=text", wherever the blanks stand.
        bool anyKey = false;
        bool anyText = false;
        for (QString& line : file.lines) {
            line.replace(QStringLiteral(" = "), QStringLiteral("="));
            anyKey = anyKey || !LanguageTexts::keyOf(line).isEmpty();
            anyText = anyText || !line.trimmed().isEmpty();
        }
        if (!anyKey && anyText) {
            m_lastError = QStringLiteral("The language file \"") + fileName
                + QStringLiteral("\" holds no line of the form key=text.");
            return false;
        }
        Translations = std::move(file.lines);
        m_format = file.format;
    }
    LanguageTexts::mergeTexts(All, Translations);
    return applyTexts ? ApplyTexts() : true;
}

bool TOrb_Language::ApplyTexts()
{
    UnTranslated.clear();
    const LanguageTexts::KeyIndex inAll(All);
    const LanguageTexts::KeyIndex inTranslations(Translations);
    forEachText([&](const QString& key, QObject* object, int property) {
        QString current;
        if (!readText(object, property, current))
            return;
        const int found = inAll.indexOf(key);
        if (found < 0)
            return;
        const int translated = inTranslations.indexOf(key);
        if (translated < 0) {
            UnTranslated << LanguageTexts::makeLine(key,
                                                    LanguageTexts::shownText(LanguageTexts::textOf(All.at(found))));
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
    // False here means there was nothing to add; the file is not written.
    if (UnTranslated.isEmpty())
        return false;
    // UnTranslated is not emptied afterwards, so a second call finds the first key already in
    // Translations and writes the file without adding the lines twice.
    if (LanguageTexts::indexOfKey(Translations, LanguageTexts::keyOf(UnTranslated.first())) < 0)
        Translations << UnTranslated;
    return WriteTextLines(fileName, {Translations, m_format});
}

TOrb_text::TOrb_text(const QString& name, const QString& english, QObject* window)
    : QObject(window)
    , m_english(english)
    , m_caption(english)
{
    setObjectName(name);
}

namespace {

// "%1" to "%9" in a declared text: where the core's values go.
const QRegularExpression& placeMark()
{
    static const QRegularExpression mark(QStringLiteral("%([1-9])"));
    return mark;
}

QStringList& undeclaredTexts()
{
    static QStringList texts;
    return texts;
}

} // namespace

TOrb_texts& TOrb_texts::add(const char* name, const QString& english)
{
    auto* text = new TOrb_text(QLatin1String(name), english, m_window);
    m_byEnglish.insert(english, text);
    m_byName.insert(text->objectName(), text);
    const QRegularExpression& place = placeMark();
    if (english.contains(place)) {
        Pattern pattern{QRegularExpression(), {}, text};
        QString expression = QStringLiteral("^");
        qsizetype from = 0;
        for (const QRegularExpressionMatch& m : place.globalMatch(english)) {
            expression += QRegularExpression::escape(english.mid(from, m.capturedStart() - from));
            expression += QStringLiteral("(.*)");
            pattern.places << m.captured(1).toInt();
            from = m.capturedEnd();
        }
        expression += QRegularExpression::escape(english.mid(from)) + u'$';
        pattern.match = QRegularExpression(expression, QRegularExpression::DotMatchesEverythingOption);
        m_patterns << pattern;
    }
    return *this;
}

QString TOrb_texts::translate(const QString& english) const
{
    if (const TOrb_text* text = m_byEnglish.value(english))
        return text->Caption();
    for (const Pattern& pattern : m_patterns) {
        const QRegularExpressionMatch m = pattern.match.match(english);
        if (!m.hasMatch())
            continue;
        // Filled in one pass, so a part that itself holds "%2" stays as it is.
        QString shown = pattern.text->Caption();
        QString result;
        qsizetype from = 0;
        for (const QRegularExpressionMatch& p : placeMark().globalMatch(shown)) {
            result += shown.mid(from, p.capturedStart() - from);
            const int index = int(pattern.places.indexOf(p.captured(1).toInt()));
            result += index >= 0 ? m.captured(index + 1) : p.captured(0);
            from = p.capturedEnd();
        }
        return result + shown.mid(from);
    }
    return QString();
}

QString TOrb_texts::operator()(const QString& english) const
{
    const QString shown = translate(english);
    if (!shown.isNull())
        return shown;
    const QString noted = m_window->objectName() + QStringLiteral(": ") + english;
    if (!english.isEmpty() && !undeclaredTexts().contains(noted))
        undeclaredTexts() << noted;
    return english;
}

QString TOrb_texts::value(const QString& englishOrData) const
{
    const QString shown = translate(englishOrData);
    return shown.isNull() ? englishOrData : shown;
}

QString TOrb_texts::text(const char* name) const
{
    const TOrb_text* text = m_byName.value(QLatin1String(name));
    Q_ASSERT(text);
    return text ? text->Caption() : QString();
}

QStringList TOrb_texts::Undeclared()
{
    return undeclaredTexts();
}
