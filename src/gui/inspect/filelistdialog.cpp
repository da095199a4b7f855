#include "filelistdialog.h"

#include "app/prompt.h"
#include "app/vellumcore.h"
#include "app/windowplacement.h"
#include "app/windowstore.h"
#include "common/localeformat.h"
#include "common/textutils.h"
#include "components/columnlistbox.h"
#include "components/dialogkeys.h"
#include "components/headercontrol.h"
#include "components/language.h"
#include "inspect/inspectcommands.h"
#include "revision/revisionarchive.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

const QString kSection = QStringLiteral("filelist");
// Only the first three column widths are kept; "Notes" keeps its designed width.
constexpr int kStoredWidths = 3;

QString widthKey(int section)
{
    return QStringLiteral("hc1w") + QString::number(section);
}

QPushButton* makeButton(const QString& caption, const char* name)
{
    auto* button = named(new QPushButton(caption), name);
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

} // namespace

Tf_filelist::Tf_filelist(VellumCore& core, QWidget* parent)
    : QDialog(parent)
    , m_core(core)
{
    setObjectName(QStringLiteral("Tf_filelist"));
    setWindowTitle(QStringLiteral("Revision File Contents"));
    setModal(true);
    resize(700, 460);

    lbFileName = named(new QLabel, "lbFileName");
    lbFileName->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lbFileSize = named(new QLabel, "lbFileSize");
    lbDateTime = named(new QLabel, "lbDateTime");
    for (QLabel* value : {lbFileName, lbFileSize, lbDateTime})
        TOrb_Language::SetTranslated(value, false);
    cbCompareWith = named(new QComboBox, "cbCompareWith");
    auto* facts = new QFormLayout;
    facts->addRow(named(new QLabel(QStringLiteral("Filename:")), "lbFileNameCaption"), lbFileName);
    facts->addRow(named(new QLabel(QStringLiteral("File Size:")), "lbFileSizeCaption"), lbFileSize);
    facts->addRow(named(new QLabel(QStringLiteral("DateTime:")), "lbDateTimeCaption"), lbDateTime);
    facts->addRow(named(new QLabel(QStringLiteral("Compare with:")), "lbCompareWith"), cbCompareWith);

    hdFiles = named(new TOrb_headercontrol, "hdFiles");
    lbFiles = named(new TOrb_listbox, "lbFiles");
    QFont font(QStringLiteral("Verdana"));
    font.setPixelSize(13);
    lbFiles->setFont(font);
    lbFiles->SetLineColorSelected(QColor(0, 0, 128));
    TOrb_font selected = lbFiles->FontSelected();
    selected.font.setFamily(QStringLiteral("Verdana"));
    selected.font.setPixelSize(13);
    selected.color = QColor(255, 255, 0);
    lbFiles->SetFontSelected(selected);
    lbFiles->SetLineColorOdd(palette().color(QPalette::Button));
    lbFiles->SetColumnSepColor(QColor(128, 128, 128));
    lbFiles->setContextMenuPolicy(Qt::CustomContextMenu);
    hdFiles->FollowScrollBar(lbFiles->horizontalScrollBar());

    btViewAsText = makeButton(QStringLiteral("View as Text"), "btViewAsText");
    btCompareToActive = makeButton(QStringLiteral("Compare to Active"), "btCompareToActive");
    btCompareToRevision = makeButton(QStringLiteral("Compare to Revision"), "btCompareToRevision");
    btSaveFileAs = makeButton(QStringLiteral("Save File As.."), "btSaveFileAs");
    btClose = makeButton(QStringLiteral("Close"), "btClose");
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {btViewAsText, btCompareToActive, btCompareToRevision, btSaveFileAs})
        buttons->addWidget(button);
    buttons->addStretch(1);
    buttons->addWidget(btClose);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(facts);
    layout->setSpacing(4);
    layout->addWidget(hdFiles);
    layout->addWidget(lbFiles, 1);
    layout->addLayout(buttons);

    pmFiles = named(new QMenu(this), "pmFiles");
    const auto addAction = [this](const QString& caption, const char* name, void (Tf_filelist::*slot)()) {
        QAction* action = pmFiles->addAction(caption);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    addAction(QStringLiteral("View as Text"), "acViewAsText", &Tf_filelist::viewAsText);
    addAction(QStringLiteral("Compare to Active"), "acCompareToActive", &Tf_filelist::compareToActive);
    acCompareToRevision =
        addAction(QStringLiteral("Compare to Revision"), "acCompareToRevision", &Tf_filelist::compareToRevision);
    addAction(QStringLiteral("Save File As.."), "acSaveFileAs", &Tf_filelist::saveFileAs);
    acCancelSeparator = pmFiles->addSeparator();
    pmFiles->addAction(QStringLiteral("Cancel"))->setObjectName(QStringLiteral("acCancel"));

    KeepPlacement(*this, m_core, kSection);
    const QStringList captions = RevisionFileList::headerCaptions();
    const QList<int> widths = RevisionFileList::designedWidths();
    for (int i = 0; i < RevisionFileList::ColumnCount; ++i) {
        const int width =
            i < kStoredWidths ? m_core.windows().readInteger(kSection, widthKey(i), widths.at(i)) : widths.at(i);
        hdFiles->AddSection(captions.at(i), width);
    }
    lbFiles->FormatColumns(hdFiles);

    connect(hdFiles, &QHeaderView::sectionClicked, this, &Tf_filelist::sortByColumn);
    connect(hdFiles, &QHeaderView::sectionResized, this,
            [this](int section, int, int size) { lbFiles->SetColWidth(section, size); });
    connect(lbFiles, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        lbFiles->setCurrentItem(item);
        viewAsText();
    });
    connect(lbFiles, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { pmFiles->popup(lbFiles->viewport()->mapToGlobal(at)); });
    connect(cbCompareWith, &QComboBox::activated, this, &Tf_filelist::compareWithChanged);
    connect(btViewAsText, &QPushButton::clicked, this, &Tf_filelist::viewAsText);
    connect(btCompareToActive, &QPushButton::clicked, this, &Tf_filelist::compareToActive);
    connect(btCompareToRevision, &QPushButton::clicked, this, &Tf_filelist::compareToRevision);
    connect(btSaveFileAs, &QPushButton::clicked, this, &Tf_filelist::saveFileAs);
    connect(btClose, &QPushButton::clicked, this, &QDialog::accept);
    SetDialogKeys(*this, btViewAsText);
}

Tf_filelist::~Tf_filelist()
{
    for (int i = 0; i < kStoredWidths && i < hdFiles->count(); ++i)
        m_core.windows().writeInteger(kSection, widthKey(i), hdFiles->sectionSize(i));
}

void Tf_filelist::run(FileListRequest& request)
{
    m_base = FileListing();
    m_base.archive = request.filename;
    rebuild();
    lbFiles->setFocus(Qt::OtherFocusReason);
    exec();
    request.execute = true;
}

void Tf_filelist::rebuild()
{
    const QString archive = m_base.archive;
    lbFileName->setText(archive);
    lbFiles->Clear();
    m_entryOfLine.clear();
    m_listing = FileListing();
    m_listing.archive = archive;
    fillRevisionChoice();
    if (!QFileInfo(archive).isFile()) {
        m_base = m_listing;
        lbFiles->AddItem(RevisionFileList::missingArchiveLine());
        lbFileSize->setText(QStringLiteral("0"));
        lbDateTime->setText(QStringLiteral("-"));
        updateButtons();
        return;
    }
    const QFileInfo info(archive);
    lbFileSize->setText(FormatByteSize(info.size()));
    RevisionFileList::read(m_core, archive, m_base);
    lbDateTime->setText(LocaleFormat::DateTimeToStr(m_base.archiveDateTime));
    showListing(m_base);
}

void Tf_filelist::fillRevisionChoice()
{
    cbCompareWith->clear();
    cbCompareWith->addItem(QStringLiteral("Working copy"));
    const tprojectrecord& p = m_core.project;
    const QString mine = QFileInfo(m_base.archive).absoluteFilePath();
    for (qsizetype i = p.revision.size() - 1; i >= 0; --i) {
        const QString archive = RevisionArchivePath(m_core.settings, p.name, p.revision.at(i).name);
        const QFileInfo info(archive);
        if (info.isFile() && info.absoluteFilePath() != mine)
            cbCompareWith->addItem(p.revision.at(i).name, archive);
    }
    cbCompareWith->setEnabled(cbCompareWith->count() > 1);
}

void Tf_filelist::compareWithChanged()
{
    const int index = cbCompareWith->currentIndex();
    if (index <= 0) {
        showListing(m_base);
        return;
    }
    FileListing compared = m_base;
    QString error;
    if (!RevisionFileList::compareWith(compared, cbCompareWith->currentText(), cbCompareWith->currentData().toString(),
                                       error)) {
        m_core.prompt().error(error);
        cbCompareWith->setCurrentIndex(0);
        showListing(m_base);
        return;
    }
    showListing(compared);
}

void Tf_filelist::showListing(const FileListing& listing)
{
    m_listing = listing;
    const QStringList lines = RevisionFileList::lines(m_listing);
    m_entryOfLine.clear();
    m_entryOfLine.reserve(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        m_entryOfLine.insert(lines.at(i), int(i));
    lbFiles->SetItems(lines);
    lbFiles->FitColumns(hdFiles, {RevisionFileList::Size, RevisionFileList::DateTime});
    updateButtons();
}

void Tf_filelist::updateButtons()
{
    const bool other = !m_listing.otherArchive.isEmpty();
    btCompareToRevision->setEnabled(other);
    acCompareToRevision->setEnabled(other);
}

QString Tf_filelist::selectedEntry() const
{
    const int row = lbFiles->ItemIndex();
    const int entry = row < 0 ? -1 : m_entryOfLine.value(lbFiles->GetItem(row), -1);
    return entry < 0 ? QString() : m_listing.entries.at(entry).name;
}

QString Tf_filelist::selectedEntryArchive() const
{
    const int row = lbFiles->ItemIndex();
    const int entry = row < 0 ? -1 : m_entryOfLine.value(lbFiles->GetItem(row), -1);
    if (entry < 0)
        return QString();
    return m_listing.entries.at(entry).onlyInOther ? m_listing.otherArchive : m_listing.archive;
}

void Tf_filelist::addContextAction(QAction* action)
{
    pmFiles->insertAction(acCancelSeparator, action);
}

void Tf_filelist::viewAsText()
{
    InspectCommands(m_core).viewAsText(selectedEntryArchive(), selectedEntry());
}

void Tf_filelist::compareToActive()
{
    InspectCommands(m_core).compareToActive(selectedEntryArchive(), selectedEntry());
}

void Tf_filelist::compareToRevision()
{
    const QString entry = selectedEntry();
    if (entry.isEmpty() || m_listing.otherArchive.isEmpty())
        return;
    const int index = m_entryOfLine.value(lbFiles->GetItem(lbFiles->ItemIndex()), -1);
    const FileListEntry& listed = m_listing.entries.at(index);
    if (listed.onlyInOther || listed.state == EntryState::NotInOther) {
        m_core.prompt().information(QStringLiteral("\"") + entry
                                    + QStringLiteral("\" is in only one of the two revisions."));
        return;
    }
    InspectCommands(m_core).compareToRevision(m_listing.archive, m_listing.otherArchive, entry);
}

void Tf_filelist::saveFileAs()
{
    InspectCommands(m_core).saveFileAs(selectedEntryArchive(), selectedEntry());
}

void Tf_filelist::sortByColumn(int column)
{
    // The date column newest first, by its date and time; every other one as text.
    const bool byDate = column == RevisionFileList::DateTime;
    lbFiles->SortByColumn(column, !byDate, byDate);
}
