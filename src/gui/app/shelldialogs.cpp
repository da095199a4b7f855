/*
 * Builds the shell's dialogs and carries each request's values through them. Every Execute copies
 * the request into the widgets, runs the modal loop and records in request.execute whether the
 * dialog was accepted; login and log settings write the edited values back only then, so a
 * cancelled request keeps its input. RegisterShellDialogs creates the dialogs and ties each one to
 * its request type. Because one instance serves request after request, whatever a request brings
 * has to be set again in Execute, not in the constructor.
 */
#include "shelldialogs.h"

#include "app/dialogregistry.h"
#include "app/helpwindow.h"
#include "app/settings.h"
#include "app/shellresources.h"
#include "app/vellumcore.h"
#include "app/windowplacement.h"
#include "components/checkbox.h"
#include "components/dialogkeys.h"
#include "components/gradientbutton.h"
#include "components/language.h"
#include "components/typededit.h"
#include "shell/shellcommands.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

// The minimum size gives short captions such as Ok and Browse the same 80 by 24 button, while a
// longer caption can still widen it. The parent owns the button.
TOrb_grbutton* MakeButton(const QString& caption, QWidget* parent)
{
    auto* button = new TOrb_grbutton(caption, parent);
    button->setMinimumSize(80, 24);
    return button;
}

namespace {

// Replaces only the families and the weight; the size and the rest come from the base font. Qt
// takes the first family that is installed, so DejaVu Sans serves systems without Verdana.
QFont boldVerdana(const QFont& base)
{
    QFont f = base;
    f.setFamilies({QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans")});
    f.setBold(true);
    return f;
}

} // namespace

// ---- Login ------------------------------------------------------------------

Tf_login::Tf_login(QWidget* parent)
    : QDialog(parent)
    , m_edit(new TOrb_edit(this))
{
    setObjectName(QStringLiteral("Tf_login"));
    setWindowTitle(QStringLiteral("Login"));
    m_edit->setObjectName(QStringLiteral("loginEdit"));
    m_edit->setMinimumWidth(220);
    // Starts from the edit's own font and text colour, so the typed text keeps the size and colour
    // of the surrounding dialog.
    m_edit->SetFontEditing(TOrb_font(boldVerdana(m_edit->font()), m_edit->palette().color(QPalette::Text)));
    auto* ok = MakeButton(QStringLiteral("Ok"), this);
    ok->setObjectName(QStringLiteral("loginOk"));

    auto* form = new QFormLayout;
    form->addRow(named(new QLabel(QStringLiteral("User name:")), "lbUserName"), m_edit);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    // The window takes the size its layout asks for and cannot be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(ok, &QAbstractButton::clicked, this, &QDialog::accept);
    SetDialogKeys(*this, ok);
}

// The edit still holds what was typed last time, so the text is set before the modal loop.
// Selecting it lets the first key replace the proposal: with "guest" proposed, Ok at once returns
// "guest", while typing "b" first returns "b".
void Tf_login::Execute(LoginRequest& request)
{
    m_edit->setText(request.user);
    m_edit->selectAll();
    m_edit->setFocus();
    request.execute = exec() == QDialog::Accepted;
    if (request.execute)
        request.user = m_edit->text();
}

// ---- Log settings -------------------------------------------------------------

Tf_logsettings::Tf_logsettings(VellumCore& core, QWidget* parent)
    : QDialog(parent)
    , m_core(core)
    , m_filename(new TOrb_edit(this))
    , m_enable(new TOrb_checkbox(QStringLiteral("Enable log to File"), this))
{
    setObjectName(QStringLiteral("Tf_logsettings"));
    setWindowTitle(QStringLiteral("Log Settings"));
    m_filename->setObjectName(QStringLiteral("logFilename"));
    m_filename->setMinimumWidth(320);
    m_filename->SetFontEditing(TOrb_font(boldVerdana(m_filename->font()), m_filename->palette().color(QPalette::Text)));
    m_enable->setObjectName(QStringLiteral("logEnable"));
    m_enable->setMinimumHeight(20);
    auto* browse = MakeButton(QStringLiteral("Browse"), this);
    browse->setObjectName(QStringLiteral("logBrowse"));
    auto* ok = MakeButton(QStringLiteral("Ok"), this);
    ok->setObjectName(QStringLiteral("logOk"));
    auto* showLog = MakeButton(QStringLiteral("Show Log"), this);
    showLog->setObjectName(QStringLiteral("logShow"));

    auto* file = new QHBoxLayout;
    file->addWidget(m_filename, 1);
    file->addWidget(browse);
    auto* form = new QFormLayout;
    form->addRow(named(new QLabel(QStringLiteral("Filename")), "lbFilename"), file);
    form->addRow(QString(), m_enable);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(showLog);
    buttons->addStretch();
    buttons->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Browsing changes only the field; the request receives the new name when Ok is pressed. An
    // empty choice leaves the typed name as it was.
    connect(browse, &QAbstractButton::clicked, this, [this]() {
        const QString chosen = BrowseLogFile(m_core, m_filename->text());
        if (!chosen.isEmpty())
            m_filename->setText(chosen);
    });
    // The name in the field is not passed along, so a file chosen here but not yet confirmed plays
    // no part in this call.
    connect(showLog, &QAbstractButton::clicked, this, [this]() { ShowLogBook(m_core); });
    connect(ok, &QAbstractButton::clicked, this, &QDialog::accept);
    SetDialogKeys(*this, ok);
}

// Loading both fields each time discards edits left over from an earlier, cancelled visit. They
// are written back together or not at all.
void Tf_logsettings::Execute(LogSettingsRequest& request)
{
    m_filename->setText(request.logfile);
    m_enable->SetChecked(request.enablelogfile);
    request.execute = exec() == QDialog::Accepted;
    if (request.execute) {
        request.logfile = m_filename->text();
        request.enablelogfile = m_enable->Checked();
    }
}

// ---- Log book -------------------------------------------------------------------

Tf_logbook::Tf_logbook(VellumCore& core, QWidget* parent)
    : QDialog(parent)
    , m_core(core)
    , m_memo(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("Tf_logbook"));
    setWindowTitle(QStringLiteral("Log Book"));
    setSizeGripEnabled(true);
    QFont f = m_memo->font();
    f.setFamilies({QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans")});
    m_memo->setFont(f);
    m_memo->setObjectName(QStringLiteral("logBookMemo"));
    // Without wrapping, each log line stays on one row, and long ones are reached with the
    // horizontal bar.
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_memo);
    // This window has no button of its own, so there is none to pass.
    SetDialogKeys(*this, nullptr);

    KeepPlacement(*this, m_core, QStringLiteral("logbook"), QRect(160, 120, 640, 440));
}

// Replaces the whole text, so opening the window again does not append to what it showed before.
void Tf_logbook::Load(const QString& logfile)
{
    m_memo->setPlainText(LogBookText(logfile));
}

// The text is fetched once, before the modal loop; nothing here refreshes the memo while the
// window is open.
void Tf_logbook::Execute(LogBookRequest& request)
{
    Load(request.logfile);
    request.execute = exec() == QDialog::Accepted;
}

// ---- About ------------------------------------------------------------------------

Tf_about::Tf_about(VellumCore& core, QWidget* parent)
    : QDialog(parent)
    , m_core(core)
    , m_revision(new QLabel(this))
    , m_date(new QLabel(this))
    , m_link(new QLabel(this))
{
    // Must come before the pixmap below is loaded: a resource path that is not registered yet
    // gives an empty picture.
    InitShellResources();
    setObjectName(QStringLiteral("Tf_about"));
    setWindowTitle(QStringLiteral("About"));

    auto* picture = new QLabel(this);
    picture->setPixmap(QPixmap(QStringLiteral(":/pictures/vellum.png")));
    picture->setAlignment(Qt::AlignTop);
    auto* product = named(new QLabel(QStringLiteral("Vellum"), this), "lbVellum");
    QFont big = font();
    big.setPointSize(big.pointSize() * 2 + 4);
    big.setBold(true);
    product->setFont(big);
    product->setStyleSheet(QStringLiteral("color: #1d3f73;"));
    auto* product2 = named(new QLabel(QStringLiteral("Revision Manager"), this), "lbRevisionManager");
    QFont second = font();
    second.setPointSize(second.pointSize() + 5);
    product2->setFont(second);
    product2->setStyleSheet(QStringLiteral("color: #1d3f73;"));

    m_revision->setObjectName(QStringLiteral("aboutRevision"));
    m_date->setObjectName(QStringLiteral("aboutDate"));
    m_revision->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The program file's version and date, and the address: values, not texts.
    for (QLabel* value : {m_revision, m_date, m_link})
        TOrb_Language::SetTranslated(value, false);
    m_date->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* values = new QFormLayout;
    values->addRow(named(new QLabel(QStringLiteral("Revision:")), "lbRevision"), m_revision);
    values->addRow(named(new QLabel(QStringLiteral("Date:")), "lbDate"), m_date);
    auto* maker = named(new QLabel(QStringLiteral("Made by the Vellum developers."), this), "lbMaker");
    // With external links switched on, QLabel would open the address itself and not emit
    // linkActivated, and the handler below would not run.
    m_link->setOpenExternalLinks(false);
    m_link->setTextFormat(Qt::RichText);
    m_link->setObjectName(QStringLiteral("aboutLink"));
    // The handler ignores the link's own target and reads m_homePage at the time of the click, so
    // a connection made once here still opens the address of the latest request.
    connect(m_link, &QLabel::linkActivated, this, [this]() { OpenHomePage(m_core, m_homePage); });

    auto* ok = named(MakeButton(QStringLiteral("Ok"), this), "aboutOk");
    connect(ok, &QAbstractButton::clicked, this, &QDialog::accept);
    SetDialogKeys(*this, ok);

    auto* text = new QVBoxLayout;
    text->addWidget(product);
    text->addWidget(product2);
    text->addSpacing(10);
    text->addLayout(values);
    text->addSpacing(6);
    text->addWidget(maker);
    text->addWidget(m_link);
    auto* top = new QHBoxLayout;
    top->addWidget(picture);
    top->addSpacing(12);
    top->addLayout(text);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 12);
    layout->addLayout(top);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// The address is kept in a member because the click comes later, inside the modal loop. The href
// is just the fixed word "home"; the visible address is escaped because the label renders rich
// text, so "a&b" is written as "a&amp;b" and shows as "a&b".
void Tf_about::Execute(AboutRequest& request)
{
    m_revision->setText(request.revision);
    m_date->setText(request.date);
    m_homePage = request.homePage;
    m_link->setText(QStringLiteral("<a href=\"home\">") + request.homePage.toHtmlEscaped() + QStringLiteral("</a>"));
    request.execute = exec() == QDialog::Accepted;
}

// ---- Registration ---------------------------------------------------------------------

void RegisterShellDialogs(DialogRegistry& registry, QWidget* parent, VellumCore& core)
{
    // The parent owns the dialogs, and the handlers below hold bare pointers to them, so the
    // registry must not show a request once the parent is gone. The core is kept by reference and
    // has to outlive them too.
    auto* login = new Tf_login(parent);
    auto* logSettings = new Tf_logsettings(core, parent);
    auto* logBook = new Tf_logbook(core, parent);
    auto* about = new Tf_about(core, parent);
    // The template argument is the key: a request is routed by its type, so a new dialog needs a
    // request type of its own.
    registry.add<LoginRequest>([login](LoginRequest& r) { login->Execute(r); });
    registry.add<LogSettingsRequest>([logSettings](LogSettingsRequest& r) { logSettings->Execute(r); });
    registry.add<LogBookRequest>([logBook](LogBookRequest& r) { logBook->Execute(r); });
    registry.add<AboutRequest>([about](AboutRequest& r) { about->Execute(r); });
    auto* help = new Tf_help(core, parent);
    registry.add<HelpRequest>([help](HelpRequest& r) { help->Execute(r); });
}
