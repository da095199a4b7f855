/*
 * Runs the box that takes a search text and shows a miss; the search itself is left to whoever
 * listens to OnFind. Open places the box beside the table given to SetTable, then shows it. A
 * press of Find Next sends the text out, the listener answers through ShowResult, and editing the
 * text wipes that answer. The constructor reads the kept text and the destructor writes it back,
 * so the core must outlive the box.
 */
#include "finddialog.h"

#include "app/vellumcore.h"
#include "app/windowplacement.h"
#include "components/language.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

const QString kSection = QStringLiteral("find");
const QString kText = QStringLiteral("text");

} // namespace

Tf_find::Tf_find(VellumCore& core, QWidget* parent)
    : QDialog(parent)
    , m_core(core)
{
    setObjectName(QStringLiteral("f_find"));
    setWindowTitle(QStringLiteral("Find"));
    setModal(false);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* label = named(new QLabel(QStringLiteral("Find what:"), this), "labelFindWhat");
    m_edit = named(new QLineEdit(this), "editFindWhat");
    m_edit->setMinimumWidth(220);
    label->setBuddy(m_edit);
    m_findNext = named(new QPushButton(QStringLiteral("Find Next"), this), "buttonFindNext");
    m_findNext->setDefault(true);
    m_findNext->setEnabled(false);
    auto* cancel = named(new QPushButton(QStringLiteral("Cancel"), this), "buttonCancel");
    m_message = named(new QLabel(this), "labelFindResult");
    TOrb_Language::SetTranslated(m_message, false);
    m_message->setWordWrap(true);
    QPalette messagePalette = m_message->palette();
    messagePalette.setColor(QPalette::WindowText, QColor(160, 0, 0));
    m_message->setPalette(messagePalette);

    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(m_edit, 1);
    auto* field = new QVBoxLayout;
    field->addLayout(row);
    field->addWidget(m_message);
    field->addStretch();
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_findNext);
    buttons->addWidget(cancel);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(field, 1);
    layout->addLayout(buttons);

    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_findNext->setEnabled(!text.isEmpty());
        ShowResult(QString());
    });
    connect(m_findNext, &QPushButton::clicked, this, [this]() { Q_EMIT OnFind(m_edit->text()); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Room for a two-line message from the start: the box never grows over the table.
    m_message->setText(QStringLiteral("\n"));
    setFixedHeight(sizeHint().height());
    m_message->clear();

    m_placed = HasKeptPlace(m_core, kSection);
    KeepPlacement(*this, m_core, kSection);
    // Set after textChanged is connected, so a kept text also enables Find Next. An empty one
    // changes nothing in the field, no signal fires and the button stays disabled.
    m_edit->setText(m_core.windows().readString(kSection, kText));
}

Tf_find::~Tf_find()
{
    m_core.windows().writeString(kSection, kText, m_edit->text());
}

void Tf_find::SetTable(QWidget* table)
{
    m_table = table;
    // A second call moves Escape to the new table: without the delete, both tables would close the
    // box. On the first call the pointer is null and delete does nothing.
    delete m_escapeInTable;
    m_escapeInTable = new QShortcut(QKeySequence(Qt::Key_Escape), table);
    m_escapeInTable->setContext(Qt::WidgetWithChildrenShortcut);
    // The shortcut follows the box's visibility, also when the table is set while the box is open.
    // Left enabled with the box hidden, it would swallow an Escape meant for the table.
    m_escapeInTable->setEnabled(isVisible());
    connect(m_escapeInTable, &QShortcut::activated, this, &QDialog::reject);
}

void Tf_find::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_escapeInTable)
        m_escapeInTable->setEnabled(true);
}

void Tf_find::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    if (m_escapeInTable)
        m_escapeInTable->setEnabled(false);
}

QString Tf_find::FindText() const
{
    return m_edit->text();
}

void Tf_find::SetFindText(const QString& text)
{
    m_edit->setText(text);
}

void Tf_find::ShowResult(const QString& notFound)
{
    m_message->setText(notFound);
}

QString Tf_find::Result() const
{
    return m_message->text();
}

QPoint Tf_find::PlaceBeside(const QRect& window, const QRect& table, const QSize& size, const QRect& screen)
{
    // Level with the table, but moved up when the box would pass the screen's bottom. The inner
    // max is for a box taller than the screen: std::clamp needs an upper limit that is not below
    // the lower one.
    const int top = std::clamp(table.top(), screen.top(), std::max(screen.top(), screen.bottom() - size.height()));
    // QRect::right() is the last column inside the window, hence the + 1. A window over columns
    // 100 to 899, a box 300 wide and a screen ending at 1919 give 1199 < 1919, so the box starts
    // at 900.
    if (window.right() + size.width() < screen.right())
        return {window.right() + 1, top};
    if (window.left() - size.width() > screen.left())
        return {window.left() - size.width(), top};
    const int left = std::clamp(table.right() - size.width(), screen.left(), screen.right() - size.width());
    if (table.bottom() + size.height() < screen.bottom())
        return {left, table.bottom() + 1};
    return {left, std::max(screen.top(), table.top() - size.height())};
}

void Tf_find::Open()
{
    // Skipped when the constructor found a kept place, and on later openings, so the box stays
    // where the person left it.
    if (!m_placed && parentWidget()) {
        m_placed = true;
        QWidget* window = parentWidget()->window();
        const QWidget* table = m_table ? m_table.data() : window;
        const QRect tableArea(table->mapToGlobal(QPoint(0, 0)), table->size());
        const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
        // Its own layout decides its size only when shown; the frame the
        // window manager adds is not known before: a title bar's and
        // borders' worth.
        resize(size().expandedTo(sizeHint()));
        const QSize framed = size() + QSize(8, 30);
        const QPoint place =
            PlaceBeside(window->frameGeometry(), tableArea, framed, screen ? screen->availableGeometry() : QRect());
        move(place);
    }
    show();
    raise();
    activateWindow();
    m_edit->setFocus();
    m_edit->selectAll();
}
