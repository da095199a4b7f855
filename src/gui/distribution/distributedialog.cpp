#include "distributedialog.h"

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

const QString kSection = QStringLiteral("distribute");

QPushButton* makeButton(const QString& caption, const char* name)
{
    auto* button = named(new QPushButton(caption), name);
    button->setAutoDefault(false);
    return button;
}

TOrb_progressbar* makeBar(const char* name)
{
    auto* bar = named(new TOrb_progressbar, name);
    bar->setMinimumHeight(16);
    bar->hide();
    return bar;
}

} // namespace

Tf_distribute::Tf_distribute(VellumCore& core, QWidget* parent)
    : QDialog(parent)
    , m_core(core)
{
    setObjectName(QStringLiteral("Tf_distribute"));
    setWindowTitle(QStringLiteral("Distribute from Release"));
    setModal(true);
    resize(860, 560);

    lbFilename = named(new QLabel, "lbFilename");
    lbFilename->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lbSummary = named(new QLabel, "lbSummary");
    m_texts.add("textNeverDistributed", QStringLiteral("Never distributed"))
        .add("textSelection", QStringLiteral("%1 file(s) selected to %2 destination(s)"))
        .add("textFileProgress", QStringLiteral("%1 of %2"))
        .add("textHostHint", QStringLiteral("empty for a folder; ftps:// or sftp:// to encrypt"));
    auto* head = new QGridLayout;
    head->addWidget(named(new QLabel(QStringLiteral("Filename:")), "lbFilenameCaption"), 0, 0);
    head->addWidget(lbFilename, 0, 1);
    head->addWidget(named(new QLabel(QStringLiteral("Last distributed:")), "lbLastDistributed"), 1, 0);
    head->addWidget(lbSummary, 1, 1);
    head->setColumnStretch(1, 1);

    // Left: the archive's entries and the echo of the chosen ones.
    lbEntries = named(new QListWidget, "lbEntries");
    lbEntries->setSelectionMode(QAbstractItemView::ExtendedSelection);
    meSelected = named(new QPlainTextEdit, "meSelected");
    meSelected->setReadOnly(true);
    meSelected->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* left = new QWidget;
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(named(new QLabel(QStringLiteral("Select files from Revision Archive:")), "lbArchiveFiles"));
    leftLayout->addWidget(lbEntries, 3);
    leftLayout->addWidget(named(new QLabel(QStringLiteral("Files selected for distribution:")), "lbSelectedFiles"));
    leftLayout->addWidget(meSelected, 1);

    // Right: the destination pane.
    lbDestinations = named(new QListWidget, "lbDestinations");
    lbDestinations->setContextMenuPolicy(Qt::CustomContextMenu);
    edHost = named(new QLineEdit, "edHost");
    edHost->setPlaceholderText(m_texts.text("textHostHint"));
    edPort = named(new QLineEdit(QStringLiteral("21")), "edPort");
    edPort->setValidator(new QIntValidator(0, 65535, edPort));
    edUsername = named(new QLineEdit, "edUsername");
    edPassword = named(new QLineEdit, "edPassword");
    edPassword->setEchoMode(QLineEdit::Password);
    edFolder = named(new QLineEdit, "edFolder");
    btBrowse = makeButton(QStringLiteral("Browse"), "btBrowse");
    auto* btAdd = makeButton(QStringLiteral("Add"), "btAdd");
    auto* btModify = makeButton(QStringLiteral("Modify"), "btModify");
    auto* btDelete = makeButton(QStringLiteral("Delete"), "btDelete");
    auto* btImport = makeButton(QStringLiteral("Import"), "btImport");
    auto* btExport = makeButton(QStringLiteral("Export"), "btExport");
    btDistributeSel = makeButton(QStringLiteral("Distribute Sel."), "btDistributeSel");
    auto* form = new QGridLayout;
    form->addWidget(named(new QLabel(QStringLiteral("Host:")), "lbHost"), 0, 0);
    form->addWidget(edHost, 0, 1, 1, 2);
    form->addWidget(named(new QLabel(QStringLiteral("Port:")), "lbPort"), 1, 0);
    form->addWidget(edPort, 1, 1);
    form->addWidget(named(new QLabel(QStringLiteral("Username:")), "lbUsername"), 2, 0);
    form->addWidget(edUsername, 2, 1, 1, 2);
    form->addWidget(named(new QLabel(QStringLiteral("Password:")), "lbPassword"), 3, 0);
    form->addWidget(edPassword, 3, 1, 1, 2);
    form->addWidget(named(new QLabel(QStringLiteral("Folder:")), "lbFolder"), 4, 0);
    form->addWidget(edFolder, 4, 1);
    form->addWidget(btBrowse, 4, 2);
    form->setColumnStretch(1, 1);
    auto* operations = new QGridLayout;
    operations->addWidget(btAdd, 0, 0);
    operations->addWidget(btModify, 0, 1);
    operations->addWidget(btDelete, 0, 2);
    operations->addWidget(btImport, 1, 0);
    operations->addWidget(btExport, 1, 1);
    operations->addWidget(btDistributeSel, 1, 2);
    auto* right = new QWidget;
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(named(new QLabel(QStringLiteral("Destinations:")), "lbDestinationsCaption"));
    rightLayout->addWidget(lbDestinations, 1);
    rightLayout->addLayout(form);
    rightLayout->addLayout(operations);

    spLists = named(new QSplitter(Qt::Horizontal), "spLists");
    spLists->addWidget(left);
    spLists->addWidget(right);
    spLists->setChildrenCollapsible(false);

    cbIncludeNotes = named(new TOrb_checkbox(QStringLiteral("Include Change Notes")), "cbIncludeNotes");
    cbIncludeSubFolders = named(new TOrb_checkbox(QStringLiteral("Include Sub Folders")), "cbIncludeSubFolders");
    lbStatus = named(new QLabel, "lbStatus");
    for (QLabel* value : {lbFilename, lbSummary, lbStatus})
        TOrb_Language::SetTranslated(value, false);
    pbDestinations = makeBar("pbDestinations");
    pbFile = makeBar("pbFile");
    TOrb_Language::SetTranslated(pbDestinations, false);
    TOrb_Language::SetTranslated(pbFile, false);
    btDistribute = makeButton(QStringLiteral("Distribute"), "btDistribute");
    btClose = makeButton(QStringLiteral("Close"), "btClose");
    auto* switches = new QHBoxLayout;
    switches->addWidget(cbIncludeNotes);
    switches->addWidget(cbIncludeSubFolders);
    switches->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lbStatus, 1);
    buttons->addWidget(btDistribute);
    buttons->addWidget(btClose);

    m_panes = new QWidget;
    auto* panesLayout = new QVBoxLayout(m_panes);
    panesLayout->setContentsMargins(0, 0, 0, 0);
    panesLayout->addWidget(spLists, 1);
    panesLayout->addLayout(switches);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addWidget(m_panes, 1);
    layout->addWidget(pbDestinations);
    layout->addWidget(pbFile);
    layout->addLayout(buttons);

    SetDialogKeys(*this, btClose);
    KeepEnterOff(findChild<QPushButton*>(QStringLiteral("btDelete")));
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
    if (row < 0 || row >= d.destination.size())
        return;
    const DestinationFields f = Destinations::fieldsOf(d.destination.at(row));
    edHost->setText(f.host);
    edPort->setText(f.port);
    edUsername->setText(f.username);
    edPassword->setText(f.password);
    edFolder->setText(f.folder);
}

void Tf_distribute::clearFields()
{
    edHost->clear();
    edPort->setText(QStringLiteral("21"));
    edUsername->clear();
    edPassword->clear();
    edFolder->clear();
    hostChanged();
}

DestinationFields Tf_distribute::fields() const
{
    return {edHost->text(), edPort->text(), edUsername->text(), edPassword->text(), edFolder->text()};
}

void Tf_distribute::hostChanged()
{
    const QString host = edHost->text();
    btBrowse->setVisible(Destinations::browseVisible(host));
    for (QLineEdit* edit : {edPort, edUsername, edPassword})
        edit->setEnabled(Destinations::ftpFieldsEnabled(host));
}

int Tf_distribute::destinationRow() const
{
    const QList<QListWidgetItem*> chosen = lbDestinations->selectedItems();
    return chosen.isEmpty() ? -1 : lbDestinations->row(chosen.constFirst());
}

void Tf_distribute::destinationOperation(bool changed)
{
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
