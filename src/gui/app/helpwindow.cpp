/*
 * Shows a help page in a window that stays open beside the others. Execute() loads the page and
 * returns at once; from then on link clicks drive the window through follow(), which either loads
 * the target into the browser or passes a web address to the desktop. The browser's own history
 * decides when Back is usable.
 */
#include "helpwindow.h"

#include "app/applog.h"
#include "app/vellumcore.h"
#include "app/windowplacement.h"
#include "components/dialogkeys.h"
#include "platform/desktopservices.h"
#include "shell/shellcommands.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

Tf_help::Tf_help(VellumCore& core, QWidget* parent)
    : QDialog(parent)
    , m_core(core)
    , m_browser(new QTextBrowser(this))
    , m_back(new QPushButton(QStringLiteral("&Back"), this))
{
    setObjectName(QStringLiteral("Tf_help"));
    setWindowTitle(QStringLiteral("Vellum Help"));
    setSizeGripEnabled(true);
    m_browser->setObjectName(QStringLiteral("helpBrowser"));
    // Every link comes to follow(): the page's own anchors stay here, web
    // addresses go to the desktop.
    m_browser->setOpenLinks(false);
    m_back->setObjectName(QStringLiteral("helpBack"));
    // There is no history yet; from here on backwardAvailable switches the button.
    m_back->setEnabled(false);
    auto* close = named(new QPushButton(QStringLiteral("&Close"), this), "helpClose");

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_back);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_browser, 1);
    layout->addLayout(buttons);

    connect(m_browser, &QTextBrowser::anchorClicked, this, &Tf_help::follow);
    connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QWidget::setEnabled);
    connect(m_back, &QAbstractButton::clicked, m_browser, &QTextBrowser::backward);
    connect(close, &QAbstractButton::clicked, this, &QDialog::reject);
    SetDialogKeys(*this, close);
    KeepPlacement(*this, m_core, QStringLiteral("help"), QRect(120, 80, 760, 600));
}

void Tf_help::follow(const QUrl& link)
{
    const QUrl target = m_browser->source().resolved(link);
    if (target.isLocalFile() || target.scheme() == QLatin1String("qrc")) {
        m_browser->setSource(target);
        return;
    }
    // Any other scheme, such as mailto, is ignored without a message.
    if (target.scheme() == QLatin1String("https") || target.scheme() == QLatin1String("http")) {
        if (!m_core.runLongWork([&] { return m_core.desktop().openUrl(target.toString()); }))
            m_core.addtolog(QStringLiteral("No program opens \"") + target.toString() + QStringLiteral("\"."),
                            LogType::Failure);
    }
}

void Tf_help::Execute(HelpRequest& request)
{
    // The page the program carries, when the data folder could not take a copy.
    const bool resource = request.page.startsWith(u':');
    // A path such as ":/help.html" becomes "qrc:/help.html", the form follow() recognises by its
    // scheme.
    m_browser->setSource(resource ? QUrl(QStringLiteral("qrc") + request.page) : QUrl::fromLocalFile(request.page));
    // Cleared after loading, because setSource() puts the page of an earlier request into the
    // history and Back would lead there.
    m_browser->clearHistory();
    show();
    raise();
    activateWindow();
    request.execute = true;
}
