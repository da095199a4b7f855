#include "distributedialog.h"

#include "ui_distributedialog.h"

#include "app/longwork.h"
#include "app/vellumcore.h"
#include "app/windowplacement.h"
#include "app/windowstore.h"
#include "common/textutils.h"
#include "components/checkbox.h"
#include "components/dialogkeys.h"
#include "components/progressbar.h"
#include "distribution/destinations.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QVBoxLayout>

#include <utility>

namespace {

// Placement, list width and switches share this section name; changing it would leave the stored
// values unread.
const QString kSection = QStringLiteral("distribute");

} // namespace

Tf_distribute::Tf_distribute(VellumCore& core, QWidget* parent)
    : QDialog(parent)
    , m_core(core)
    , m_ui(std::make_unique<Ui::Tf_distribute>())
{
    // The layout, texts, names and tab order are in distributedialog.ui.
    m_ui->setupUi(this);
    lbFilename = m_ui->lbFilename;
    lbSummary = m_ui->lbSummary;
    spLists = m_ui->spLists;
    lbEntries = m_ui->lbEntries;
    meSelected = m_ui->meSelected;
    lbDestinations = m_ui->lbDestinations;
    edHost = m_ui->edHost;
    edPort = m_ui->edPort;
    edUsername = m_ui->edUsername;
    edPassword = m_ui->edPassword;
    edFolder = m_ui->edFolder;
    btBrowse = m_ui->btBrowse;
    btDistributeSel = m_ui->btDistributeSel;
    cbIncludeNotes = m_ui->cbIncludeNotes;
    cbIncludeSubFolders = m_ui->cbIncludeSubFolders;
    lbStatus = m_ui->lbStatus;
    pbDestinations = m_ui->pbDestinations;
    pbFile = m_ui->pbFile;
    btDistribute = m_ui->btDistribute;
    btClose = m_ui->btClose;
    m_panes = m_ui->wdPanes;
    QPushButton* btAdd = m_ui->btAdd;
    QPushButton* btModify = m_ui->btModify;
    QPushButton* btDelete = m_ui->btDelete;
    QPushButton* btImport = m_ui->btImport;
    QPushButton* btExport = m_ui->btExport;

    m_texts.add("textNeverDistributed", QStringLiteral("Never distributed"))
        .add("textSelection", QStringLiteral("%1 file(s) selected to %2 destination(s)"))
        .add("textFileProgress", QStringLiteral("%1 of %2"))
        .add("textHostHint", QStringLiteral("empty for a folder; ftps:// or sftp:// to encrypt"));
    edHost->setPlaceholderText(m_texts.text("textHostHint"));
    edPort->setValidator(new QIntValidator(0, 65535, edPort));
    for (QLabel* value : {lbFilename, lbSummary, lbStatus})
        TOrb_Language::SetTranslated(value, false);
    for (TOrb_progressbar* bar : {pbDestinations, pbFile}) {
        TOrb_Language::SetTranslated(bar, false);
        bar->hide();
    }

    // While a run holds the window's input, Close, Escape and the title
    // bar still reach the dialog (all else in it is disabled then): they stop it.
    LetThroughDuringLongWork(this);
    SetDialogKeys(*this, btClose);
    KeepEnterOff(btDelete);
    KeepPlacement(*this, m_core, kSection);
    const WindowStore& store = m_core.windows();
    m_listWidth = store.readInteger(kSection, QStringLiteral("listwidth"), 400);
    cbIncludeSubFolders->setChecked(store.readBool(kSection, QStringLiteral("includesubfolders"), false));
    cbIncludeNotes->setChecked(store.readBool(kSection, QStringLiteral("includechangenotes"), false));

    connect(lbEntries, &QListWidget::itemSelectionChanged, this, [this] {
        if (!m_run)
            return;
        QStringList chosen;
        for (int i = 0; i < lbEntries->count(); ++i) {
            if (lbEntries->item(i)->isSelected())
                chosen << lbEntries->item(i)->text();
        }
        m_run->setSelection(chosen);
        refreshSelection();
    });
    connect(lbDestinations, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { fillFields(lbDestinations->row(item)); });
    connect(edHost, &QLineEdit::textChanged, this, &Tf_distribute::hostChanged);
    connect(btAdd, &QPushButton::clicked, this, [this] { destinationOperation(Destinations::add(m_core, fields())); });
    connect(btModify, &QPushButton::clicked, this,
            [this] { destinationOperation(Destinations::modify(m_core, destinationRow(), fields())); });
    connect(btDelete, &QPushButton::clicked, this,
            [this] { destinationOperation(Destinations::remove(m_core, destinationRow())); });
    connect(btImport, &QPushButton::clicked, this, [this] {
        DestinationFields imported = fields();
        const bool added = Destinations::importFile(m_core, imported);
        if (!added) {
            edHost->setText(imported.host);
            edPort->setText(imported.port);
            edUsername->setText(imported.username);
            edPassword->setText(imported.password);
            edFolder->setText(imported.folder);
        }
        destinationOperation(added);
    });
    connect(btExport, &QPushButton::clicked, this, [this] { Destinations::exportFile(m_core, fields()); });
    connect(btBrowse, &QPushButton::clicked, this, [this] {
        const QString chosen = Destinations::browse(m_core, edFolder->text());
        if (!chosen.isEmpty())
            edFolder->setText(chosen);
    });
    // After a run the dialog shows the new summary, as on activation.
    const auto distributeSelected = [this] {
        if (!m_run || m_run->FDistributing || destinationRow() < 0)
            return;
        m_run->distributeSelected(destinationRow());
        refresh();
        closeIfAsked();
    };
    connect(btDistributeSel, &QPushButton::clicked, this, distributeSelected);
    connect(btDistribute, &QPushButton::clicked, this, [this] {
        if (!m_run || m_run->FDistributing)
            return;
        m_run->distribute();
        refresh();
        closeIfAsked();
    });
    connect(btClose, &QPushButton::clicked, this, &Tf_distribute::reject);
    connect(cbIncludeNotes, &TOrb_checkbox::toggled, this, [this](bool on) {
        if (m_run)
            m_run->includeChangeNotes = on;
    });
    connect(cbIncludeSubFolders, &TOrb_checkbox::toggled, this, [this](bool on) {
        if (m_run)
            m_run->includeSubFolders = on;
    });

    auto* menu = named(new QMenu(this), "menuDestinations");
    named(menu->addAction(QStringLiteral("Move Up")), "actionMoveUp");
    named(menu->addAction(QStringLiteral("Move Down")), "actionMoveDown");
    menu->addSeparator();
    QAction* selectedOnly = named(menu->addAction(QStringLiteral("Distribute Selected")), "actionDistributeSelected");
    menu->addSeparator();
    named(menu->addAction(QStringLiteral("Cancel")), "actionCancel");
    connect(menu->actions().at(0), &QAction::triggered, this, [this] {
        if (Destinations::moveUp(m_core, destinationRow()))
            destinationOperation(true);
    });
    connect(menu->actions().at(1), &QAction::triggered, this, [this] {
        if (Destinations::moveDown(m_core, destinationRow()))
            destinationOperation(true);
    });
    connect(selectedOnly, &QAction::triggered, this, distributeSelected);
    connect(lbDestinations, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint& at) { menu->popup(lbDestinations->viewport()->mapToGlobal(at)); });
}

Tf_distribute::~Tf_distribute()
{
    WindowStore& store = m_core.windows();
    // Never shown: the stored width stands as it was read.
    store.writeInteger(kSection, QStringLiteral("listwidth"),
                       m_listWidth > 0 ? m_listWidth : spLists->sizes().value(0));
    store.writeBool(kSection, QStringLiteral("includesubfolders"), cbIncludeSubFolders->isChecked());
    store.writeBool(kSection, QStringLiteral("includechangenotes"), cbIncludeNotes->isChecked());
}

void Tf_distribute::Execute(DistributeRequest& request)
{
    m_run = std::make_unique<Distribution>(m_core, request);
    m_run->includeChangeNotes = cbIncludeNotes->isChecked();
    m_run->includeSubFolders = cbIncludeSubFolders->isChecked();
    m_run->onRunning = [this](bool running) { runningChanged(running); };
    m_run->onDestinationProgress = [this](int percent) {
        pbDestinations->SetPosition(percent);
        pbDestinations->SetCaption(QStringLiteral("%1%").arg(percent));
    };
    // The file bar's position is in bytes, so its text says so.
    m_run->onFileProgress = [this](qint64 position, qint64 size) {
        pbFile->SetMax(double(qMax<qint64>(size, 1)));
        pbFile->SetPosition(double(position));
        pbFile->SetCaption(m_texts.text("textFileProgress").arg(FormatByteSize(position), FormatByteSize(size)));
    };

    m_run->onStatus = [this](const QString& text) {
        if (!m_closeAsked)
            lbStatus->setText(text);
    };
    m_closeAsked = false;

    lbFilename->setText(request.ProjectArchive);
    edHost->setPlaceholderText(m_texts.text("textHostHint"));
    lbEntries->clear();
    show();
    m_run->open();
    {
        const QSignalBlocker block(lbEntries);
        lbEntries->addItems(m_run->entries());
        const QStringList chosen = m_run->selection();
        for (int i = 0; i < lbEntries->count(); ++i)
            lbEntries->item(i)->setSelected(chosen.contains(lbEntries->item(i)->text()));
    }
    refresh();
    exec();
    m_run->close();
    m_run.reset();
    request.execute = true;
}

void Tf_distribute::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Sizes given before the splitter has its width are scaled to fit it,
    // so the stored width would come back a little narrower at every start.
    if (m_listWidth > 0) {
        layout()->activate();
        const int total = spLists->width() - spLists->handleWidth();
        spLists->setSizes({m_listWidth, qMax(1, total - m_listWidth)});
        m_listWidth = 0;
    }
}

void Tf_distribute::reject()
{
    // Close and Escape during a run stop it; the window closes once the
    // run has taken its remains off the server and told how far it got.
    if (m_run && m_run->FDistributing) {
        m_closeAsked = true;
        m_run->cancel();
        lbStatus->setText(QStringLiteral("Cancelling..."));
        return;
    }
    QDialog::reject();
}

void Tf_distribute::closeEvent(QCloseEvent* event)
{
    if (m_run && m_run->FDistributing) {
        event->ignore();
        reject();
        return;
    }
    QDialog::closeEvent(event);
}

void Tf_distribute::closeIfAsked()
{
    if (std::exchange(m_closeAsked, false))
        QDialog::reject();
}

void Tf_distribute::refresh()
{
    const tdistributionrecord& d = m_core.project.distrib;
    lbSummary->setText(d.lastdistributed == 0 ? m_texts.text("textNeverDistributed") : Destinations::summaryText(d));
    lbDestinations->clear();
    lbDestinations->addItems(Destinations::lines(d));
    clearFields();
    refreshSelection();
}

void Tf_distribute::refreshSelection()
{
    if (!m_run)
        return;
    lbStatus->setText(m_texts(m_run->statusText()));
    meSelected->setPlainText(m_run->selection().join(u'\n'));
}

void Tf_distribute::fillFields(int row)
{
    const tdistributionrecord& d = m_core.project.distrib;
    // The row comes from the list widget but indexes the project's record, so it is checked
    // against the record's own size.
    if (row < 0 || row >= d.destination.size())
        return;
    const DestinationFields f = Destinations::fieldsOf(d.destination.at(row));
    // Setting the host runs hostChanged, which may disable the next three fields; setText works on
    // disabled fields, so they are filled all the same.
    edHost->setText(f.host);
    edPort->setText(f.port);
    edUsername->setText(f.username);
    edPassword->setText(f.password);
    edFolder->setText(f.folder);
}

void Tf_distribute::clearFields()
{
    edHost->clear();
    // The same default port as in the constructor; keep the two equal.
    edPort->setText(QStringLiteral("21"));
    edUsername->clear();
    edPassword->clear();
    edFolder->clear();
    // Called directly because clear() on an already empty host emits no textChanged, and the
    // button and fields would then keep their earlier state.
    hostChanged();
}

DestinationFields Tf_distribute::fields() const
{
    // The values are matched to the struct by position and are all strings, so a swapped pair
    // would compile unnoticed. text() gives the real password, not the masked display.
    return {edHost->text(), edPort->text(), edUsername->text(), edPassword->text(), edFolder->text()};
}

void Tf_distribute::hostChanged()
{
    const QString host = edHost->text();
    btBrowse->setVisible(Destinations::browseVisible(host));
    // Disabling a field keeps its text, so fields() still returns port, username and password when
    // the host makes them irrelevant.
    for (QLineEdit* edit : {edPort, edUsername, edPassword})
        edit->setEnabled(Destinations::ftpFieldsEnabled(host));
}

int Tf_distribute::destinationRow() const
{
    const QList<QListWidgetItem*> chosen = lbDestinations->selectedItems();
    // The list keeps its default single selection, so the first selected item is the one there is;
    // -1 stands for none.
    return chosen.isEmpty() ? -1 : lbDestinations->row(chosen.constFirst());
}

void Tf_distribute::destinationOperation(bool changed)
{
    // An operation that changed nothing leaves the typed fields and the selected row as they are.
    if (changed)
        refresh();
}

void Tf_distribute::runningChanged(bool running)
{
    // The window keeps painting during a run; what could change the run's
    // input waits until it is over.
    m_panes->setEnabled(!running);
    btDistribute->setEnabled(!running);
    pbDestinations->SetPosition(0);
    pbDestinations->SetCaption(QString());
    pbFile->SetPosition(0);
    pbFile->SetCaption(QString());
    pbDestinations->setVisible(running);
    pbFile->setVisible(running);
    if (running)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}
