#include "shelldialogs.h"

#include "app/dialogregistry.h"
#include "app/settings.h"
#include "app/shellcommands.h"
#include "app/shellresources.h"
#include "app/vellumcore.h"
#include "app/windowplacement.h"
#include "components/checkbox.h"
#include "components/dialogkeys.h"
#include "components/gradientbutton.h"
#include "components/typededit.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TOrb_grbutton* MakeButton(const QString& caption, QWidget* parent)
{
    auto* button = new TOrb_grbutton(caption, parent);
    button->setMinimumSize(80, 24);
    return button;
}

namespace {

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
    , fEdit(new TOrb_edit(this))
{
    setObjectName(QStringLiteral("Tf_login"));
    setWindowTitle(QStringLiteral("Login"));
    fEdit->setObjectName(QStringLiteral("loginEdit"));
    fEdit->setMinimumWidth(220);
    fEdit->SetFontEditing(TOrb_font(boldVerdana(fEdit->font()), fEdit->palette().color(QPalette::Text)));
    auto* ok = MakeButton(QStringLiteral("Ok"), this);
    ok->setObjectName(QStringLiteral("loginOk"));

    auto* form = new QFormLayout;
    form->addRow(named(new QLabel(QStringLiteral("User name:")), "lbUserName"), fEdit);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(ok, &QAbstractButton::clicked, this, &QDialog::accept);
    SetDialogKeys(*this, ok);
}

void Tf_login::Execute(LoginRequest& request)
{
    fEdit->setText(request.user);
    fEdit->selectAll();
    fEdit->setFocus();
    request.execute = exec() == QDialog::Accepted;
    if (request.execute)
        request.user = fEdit->text();
}

// ---- Log settings -------------------------------------------------------------

Tf_logsettings::Tf_logsettings(VellumCore& core, QWidget* parent)
    : QDialog(parent)
    , fCore(core)
    , fFilename(new TOrb_edit(this))
    , fEnable(new TOrb_checkbox(QStringLiteral("Enable log to File"), this))
{
    setObjectName(QStringLiteral("Tf_logsettings"));
    setWindowTitle(QStringLiteral("Log Settings"));
    fFilename->setObjectName(QStringLiteral("logFilename"));
    fFilename->setMinimumWidth(320);
    fFilename->SetFontEditing(TOrb_font(boldVerdana(fFilename->font()), fFilename->palette().color(QPalette::Text)));
    fEnable->setObjectName(QStringLiteral("logEnable"));
    fEnable->setMinimumHeight(20);
    auto* browse = MakeButton(QStringLiteral("Browse"), this);
    browse->setObjectName(QStringLiteral("logBrowse"));
    auto* ok = MakeButton(QStringLiteral("Ok"), this);
    ok->setObjectName(QStringLiteral("logOk"));
    auto* showLog = MakeButton(QStringLiteral("Show Log"), this);
    showLog->setObjectName(QStringLiteral("logShow"));

    auto* file = new QHBoxLayout;
    file->addWidget(fFilename, 1);
    file->addWidget(browse);
    auto* form = new QFormLayout;
    form->addRow(named(new QLabel(QStringLiteral("Filename")), "lbFilename"), file);
    form->addRow(QString(), fEnable);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(showLog);
    buttons->addStretch();
    buttons->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(browse, &QAbstractButton::clicked, this, [this]() {
        const QString chosen = BrowseLogFile(fCore, fFilename->text());
        if (!chosen.isEmpty())
            fFilename->setText(chosen);
    });
    connect(showLog, &QAbstractButton::clicked, this, [this]() { ShowLogBook(fCore); });
    connect(ok, &QAbstractButton::clicked, this, &QDialog::accept);
    SetDialogKeys(*this, ok);
}

void Tf_logsettings::Execute(LogSettingsRequest& request)
{
    fFilename->setText(request.logfile);
    fEnable->SetChecked(request.enablelogfile);
    request.execute = exec() == QDialog::Accepted;
    if (request.execute) {
        request.logfile = fFilename->text();
        request.enablelogfile = fEnable->Checked();
    }
}

// ---- Log book -------------------------------------------------------------------

Tf_logbook::Tf_logbook(VellumCore& core, QWidget* parent)
    : QDialog(parent)
    , fCore(core)
    , fMemo(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("Tf_logbook"));
    setWindowTitle(QStringLiteral("Log Book"));
    setSizeGripEnabled(true);
    QFont f = fMemo->font();
    f.setFamilies({QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans")});
    fMemo->setFont(f);
    fMemo->setObjectName(QStringLiteral("logBookMemo"));
    fMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    fMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    fMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(fMemo);
    SetDialogKeys(*this, nullptr);

    KeepPlacement(*this, fCore, QStringLiteral("logbook"), QRect(160, 120, 640, 440));
}

void Tf_logbook::Load(const QString& logfile)
{
    fMemo->setPlainText(LogBookText(logfile));
}

void Tf_logbook::Execute(LogBookRequest& request)
{
    Load(request.logfile);
    request.execute = exec() == QDialog::Accepted;
}

// ---- About ------------------------------------------------------------------------

Tf_about::Tf_about(VellumCore& core, QWidget* parent)
    : QDialog(parent)
    , fCore(core)
    , fRevision(new QLabel(this))
    , fDate(new QLabel(this))
    , fLink(new QLabel(this))
{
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

    fRevision->setObjectName(QStringLiteral("aboutRevision"));
    fDate->setObjectName(QStringLiteral("aboutDate"));
    fRevision->setTextInteractionFlags(Qt::TextSelectableByMouse);
    fDate->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* values = new QFormLayout;
    values->addRow(named(new QLabel(QStringLiteral("Revision:")), "lbRevision"), fRevision);
    values->addRow(named(new QLabel(QStringLiteral("Date:")), "lbDate"), fDate);
    auto* maker = named(new QLabel(QStringLiteral("Made by the Vellum developers."), this), "lbMaker");
    fLink->setOpenExternalLinks(false);
    fLink->setTextFormat(Qt::RichText);
    fLink->setObjectName(QStringLiteral("aboutLink"));
    connect(fLink, &QLabel::linkActivated, this, [this]() { OpenHomePage(fCore, fHomePage); });

    auto* ok = MakeButton(QStringLiteral("Ok"), this);
    connect(ok, &QAbstractButton::clicked, this, &QDialog::accept);
    SetDialogKeys(*this, ok);

    auto* text = new QVBoxLayout;
    text->addWidget(product);
    text->addWidget(product2);
    text->addSpacing(10);
    text->addLayout(values);
    text->addSpacing(6);
    text->addWidget(maker);
    text->addWidget(fLink);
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

void Tf_about::Execute(AboutRequest& request)
{
    fRevision->setText(request.revision);
    fDate->setText(request.date);
    fHomePage = request.homePage;
    fLink->setText(QStringLiteral("<a href=\"home\">") + request.homePage.toHtmlEscaped() + QStringLiteral("</a>"));
    request.execute = exec() == QDialog::Accepted;
}

// ---- Registration ---------------------------------------------------------------------

void RegisterShellDialogs(DialogRegistry& registry, QWidget* parent, VellumCore& core)
{
    auto* login = new Tf_login(parent);
    auto* logSettings = new Tf_logsettings(core, parent);
    auto* logBook = new Tf_logbook(core, parent);
    auto* about = new Tf_about(core, parent);
    registry.add<LoginRequest>([login](LoginRequest& r) { login->Execute(r); });
    registry.add<LogSettingsRequest>([logSettings](LogSettingsRequest& r) { logSettings->Execute(r); });
    registry.add<LogBookRequest>([logBook](LogBookRequest& r) { logBook->Execute(r); });
    registry.add<AboutRequest>([about](AboutRequest& r) { about->Execute(r); });
}
