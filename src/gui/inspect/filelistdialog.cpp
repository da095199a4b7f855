/*
 * Lists the entries of one revision archive and passes the selected one on to be viewed, compared
 * or saved. rebuild() reads the archive into m_base, and compareWithChanged() fills m_compared
 * once another revision is picked. showChosen() decides which of the two applies, narrows it to
 * the differences if asked, and showListing() stores the outcome in m_listing and puts it on
 * screen. The commands look up their entry in m_listing through m_entryOfLine, so they work on
 * what is shown. Column widths and the differences switch are read in the constructor and written
 * in the destructor.
 */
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
#include "storage/backupstore.h"
#include "ui_filelistdialog.h"

#include <QEvent>
#include <QFileInfo>
#include <QMenu>
#include <QScrollBar>

namespace {

const QString kSection = QStringLiteral("filelist");
const QString kDifferencesOnlyKey = QStringLiteral("differencesonly");
// Only the first three column widths are kept; "Notes" keeps its designed width.
constexpr int kStoredWidths = 3;
// The file names give way to the other columns down to this.
constexpr int kLeastFilenameWidth = 120;

// The stored key of a column's width; section 0 gives "hc1w0".
QString widthKey(int section)
{
    return QStringLiteral("hc1w") + QString::number(section);
}

} // namespace

Tf_filelist::Tf_filelist(VellumCore& core, QWidget* parent)
    : QDialog(parent)
    , m_core(core)
    , m_ui(std::make_unique<Ui::Tf_filelist>())
{
    m_ui->setupUi(this);
    for (QLabel* value : {m_ui->lbFileName, m_ui->lbFileSize, m_ui->lbDateTime})
        TOrb_Language::SetTranslated(value, false);

    TOrb_listbox* list = m_ui->lbFiles;
    QFont font(QStringLiteral("Verdana"));
    font.setPixelSize(13);
    list->setFont(font);
    list->SetLineColorSelected(QColor(0, 0, 128));
    TOrb_font selected = list->FontSelected();
    selected.font.setFamily(QStringLiteral("Verdana"));
    selected.font.setPixelSize(13);
    selected.color = QColor(255, 255, 0);
    list->SetFontSelected(selected);
    list->SetLineColorOdd(palette().color(QPalette::Button));
    list->SetColumnSepColor(QColor(128, 128, 128));
    list->SetColumnElide(RevisionFileList::Filename, Qt::ElideMiddle);
    m_ui->hdFiles->FollowScrollBar(list->horizontalScrollBar());
    // The viewport is watched, not the dialog, because its width also changes when the vertical
    // scroll bar comes or goes.
    list->viewport()->installEventFilter(this);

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
    // Kept as the place before which addContextAction() inserts, so that "Cancel" stays last.
    acCancelSeparator = pmFiles->addSeparator();
    // Has no handler: choosing it merely closes the menu.
    pmFiles->addAction(QStringLiteral("Cancel"))->setObjectName(QStringLiteral("acCancel"));

    KeepPlacement(*this, m_core, kSection);
    const QStringList captions = RevisionFileList::headerCaptions();
    const QList<int> widths = RevisionFileList::designedWidths();
    // The sections are added before sectionResized is connected below, so setting up the widths
    // does not set off any fitting.
    for (int i = 0; i < RevisionFileList::ColumnCount; ++i) {
        const int width =
            i < kStoredWidths ? m_core.windows().readInteger(kSection, widthKey(i), widths.at(i)) : widths.at(i);
        m_ui->hdFiles->AddSection(captions.at(i), width);
    }
    list->FormatColumns(m_ui->hdFiles);
    // Restored before toggled is connected, so this does not call showChosen() while no archive is
    // loaded.
    m_ui->cbDifferencesOnly->setChecked(m_core.windows().readBool(kSection, kDifferencesOnlyKey, false));

    connect(m_ui->hdFiles, &QHeaderView::sectionClicked, this, &Tf_filelist::sortByColumn);
    // Dragging a column border sets the list's column to the same width and then lets the file
    // names take up the difference. m_fitting marks a resize that fitFilenames() makes itself,
    // which would otherwise call it again.
    connect(m_ui->hdFiles, &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        m_ui->lbFiles->SetColWidth(section, size);
        if (!m_fitting)
            fitFilenames();
    });
    connect(list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        // viewAsText() works on the current line, so the clicked one is made current first.
        m_ui->lbFiles->setCurrentItem(item);
        viewAsText();
    });
    // For a scroll area Qt gives this position in viewport coordinates, so it is mapped from the
    // viewport and not from the list.
    connect(list, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { pmFiles->popup(m_ui->lbFiles->viewport()->mapToGlobal(at)); });
    // The activated signal comes only from a choice by the user; the setCurrentIndex() call in
    // compareWithChanged() does not bring it about.
    connect(m_ui->cbCompareWith, &QComboBox::activated, this, &Tf_filelist::compareWithChanged);
    connect(m_ui->cbDifferencesOnly, &QCheckBox::toggled, this, &Tf_filelist::showChosen);
    connect(m_ui->btViewAsText, &QPushButton::clicked, this, &Tf_filelist::viewAsText);
    connect(m_ui->btCompareToActive, &QPushButton::clicked, this, &Tf_filelist::compareToActive);
    connect(m_ui->btCompareToRevision, &QPushButton::clicked, this, &Tf_filelist::compareToRevision);
    connect(m_ui->btSaveFileAs, &QPushButton::clicked, this, &Tf_filelist::saveFileAs);
    connect(m_ui->btClose, &QPushButton::clicked, this, &QDialog::accept);
    SetDialogKeys(*this, m_ui->btViewAsText);
}

// The settings are written when the window is destroyed, not at each closing, so the core must
// still exist at that time. The count check covers a header with fewer sections than are stored.
Tf_filelist::~Tf_filelist()
{
    for (int i = 0; i < kStoredWidths && i < m_ui->hdFiles->count(); ++i)
        m_core.windows().writeInteger(kSection, widthKey(i), m_ui->hdFiles->sectionSize(i));
    m_core.windows().writeBool(kSection, kDifferencesOnlyKey, m_ui->cbDifferencesOnly->isChecked());
}

void Tf_filelist::run(FileListRequest& request)
{
    // Only the archive's name is set here; rebuild() takes it from m_base and reads the rest. The
    // choice of revision starts anew with each run, while the differences switch keeps its state.
    m_base = FileListing();
    m_base.archive = request.filename;
    rebuild();
    m_ui->lbFiles->setFocus(Qt::OtherFocusReason);
    exec();
    request.execute = true;
}

bool Tf_filelist::eventFilter(QObject* watched, QEvent* event)
{
    // The list's visible width changes with the window and with its scroll bar.
    if (watched == m_ui->lbFiles->viewport() && event->type() == QEvent::Resize)
        fitFilenames();
    return QDialog::eventFilter(watched, event);
}

void Tf_filelist::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // run() fills the list while the window is still hidden, when fitFilenames() does nothing, so
    // the fitting is made up for here.
    fitFilenames();
}

void Tf_filelist::fitFilenames()
{
    // Hidden, the list has no width of its own yet.
    TOrb_headercontrol* header = m_ui->hdFiles;
    if (!isVisible() || header->count() == 0)
        return;
    int others = 0;
    for (int i = 1; i < header->count(); ++i)
        others += header->sectionSize(i);
    // With a viewport of 600 and other columns of 300 the names get 300. With others of 550 only
    // 50 would be left, so they get 120 and the columns together become wider than the viewport.
    const int width = std::max(kLeastFilenameWidth, m_ui->lbFiles->viewport()->width() - others);
    if (header->sectionSize(RevisionFileList::Filename) == width)
        return;
    // resizeSection() emits sectionResized before it returns, so the flag has to be set around
    // this very call.
    m_fitting = true;
    header->resizeSection(RevisionFileList::Filename, width);
    m_fitting = false;
}

void Tf_filelist::rebuild()
{
    // A copy, because m_base is handed to read() to be filled while the name is passed in as well.
    const QString archive = m_base.archive;
    m_ui->lbFileName->setText(archive);
    m_ui->lbFiles->Clear();
    m_entryOfLine.clear();
    m_listing = FileListing();
    m_listing.archive = archive;
    m_compared = FileListing();
    m_workingCopyOnly.clear();
    // Makes showChosen() read the working copy's extra files again for this archive when they are
    // next needed.
    m_workingCopyOnlyRead = false;
    fillRevisionChoice();
    // The listing says whether the archive is there: on a store, only the store can tell.
    RevisionFileList::read(m_core, archive, m_base);
    if (!m_base.exists) {
        // Keeps the archive's name and drops whatever else the read left. m_entryOfLine is empty
        // at this point, so selecting the message line yields no entry.
        m_base = m_listing;
        m_ui->lbFiles->AddItem(RevisionFileList::missingArchiveLine());
        m_ui->lbFileSize->setText(QStringLiteral("0"));
        m_ui->lbDateTime->setText(QStringLiteral("-"));
        updateButtons();
        return;
    }
    m_ui->lbFileSize->setText(FormatByteSize(m_base.archiveSize));
    m_ui->lbDateTime->setText(LocaleFormat::DateTimeToStr(m_base.archiveDateTime));
    showChosen();
}

// Item 0 is the working copy and carries no data; the others carry their archive's path, which
// compareWithChanged() reads back. The revisions are offered from the last to the first.
void Tf_filelist::fillRevisionChoice()
{
    QComboBox* cbCompareWith = m_ui->cbCompareWith;
    cbCompareWith->clear();
    cbCompareWith->addItem(QStringLiteral("Working copy"));
    const tprojectrecord& p = m_core.project;
    const QString mine = StorePath::absolute(m_base.archive);
    for (qsizetype i = p.revision.size() - 1; i >= 0; --i) {
        const QString archive = RevisionArchivePath(m_core.settings, p.name, p.revision.at(i).name);
        // Archives on a store are not asked for one by one here; a missing one says so when chosen.
        const bool there = IsObjectStorePath(archive) || QFileInfo(archive).isFile();
        // The listed archive itself is left out. Both paths are made absolute first, so two
        // spellings of one path still match.
        if (there && StorePath::absolute(archive) != mine)
            cbCompareWith->addItem(p.revision.at(i).name, archive);
    }
    cbCompareWith->setEnabled(cbCompareWith->count() > 1);
}

void Tf_filelist::compareWithChanged()
{
    QComboBox* cbCompareWith = m_ui->cbCompareWith;
    // An empty m_compared has no otherArchive, which showChosen() takes as the sign to use m_base.
    // Going back to "Working copy" thus needs no new reading.
    m_compared = FileListing();
    if (cbCompareWith->currentIndex() > 0) {
        // The comparison works on a copy, so the notes against the working copy in m_base stay as
        // they are.
        m_compared = m_base;
        QString error;
        const QString otherName = cbCompareWith->currentText();
        const QString otherArchive = cbCompareWith->currentData().toString();
        // Both archives' directories are read, over the network for a store: the window keeps painting.
        if (!m_core.runLongWork(
                [&] { return RevisionFileList::compareWith(m_compared, otherName, otherArchive, error); })) {
            m_core.prompt().error(error);
            // After a failure the choice falls back to the working copy, and showChosen() below
            // draws that listing.
            cbCompareWith->setCurrentIndex(0);
            m_compared = FileListing();
        }
    }
    showChosen();
}

void Tf_filelist::showChosen()
{
    if (!m_base.exists)
        return;
    const FileListing& full = m_compared.otherArchive.isEmpty() ? m_base : m_compared;
    if (!m_ui->cbDifferencesOnly->isChecked()) {
        showListing(full);
        return;
    }
    // Read on the first need only, as it takes a separate pass. The flag is set after a failure
    // too, so the same error does not come up at each toggle of the switch.
    if (!m_workingCopyOnlyRead && full.otherArchive.isEmpty()) {
        QString error;
        if (!RevisionFileList::readWorkingCopyOnly(m_core, m_base, m_workingCopyOnly, error))
            m_core.prompt().error(error);
        m_workingCopyOnlyRead = true;
    }
    showListing(RevisionFileList::differencesOnly(full, m_workingCopyOnly));
}

void Tf_filelist::showListing(const FileListing& listing)
{
    m_listing = listing;
    const QStringList lines = RevisionFileList::lines(m_listing);
    m_entryOfLine.clear();
    m_entryOfLine.reserve(lines.size());
    // Sorting moves lines to other rows, so a row number does not tell the entry. The line's text
    // does: entry 0 sorted down to row 7 is still found as 0. This relies on no two lines being
    // equal.
    for (qsizetype i = 0; i < lines.size(); ++i)
        m_entryOfLine.insert(lines.at(i), int(i));
    m_ui->lbFiles->SetItems(lines);
    // The other columns are fitted to their contents first, since fitFilenames() gives the names
    // what those leave.
    m_ui->lbFiles->FitColumns(m_ui->hdFiles,
                              {RevisionFileList::Size, RevisionFileList::DateTime, RevisionFileList::Notes});
    fitFilenames();
    updateButtons();
}

void Tf_filelist::updateButtons()
{
    const bool other = !m_listing.otherArchive.isEmpty();
    m_ui->btCompareToRevision->setEnabled(other);
    acCompareToRevision->setEnabled(other);
}

// Null when no line is selected or the line stands for no entry. The pointer leads into m_listing
// and holds only until the next listing is shown.
const FileListEntry* Tf_filelist::selectedListEntry() const
{
    const int row = m_ui->lbFiles->ItemIndex();
    const int entry = row < 0 ? -1 : m_entryOfLine.value(m_ui->lbFiles->GetItem(row), -1);
    return entry < 0 ? nullptr : &m_listing.entries.at(entry);
}

// True tells the caller to stop, the person having been told why. Without a selection it is false,
// and the caller goes on with an empty archive and entry name.
bool Tf_filelist::refuseWorkingCopyOnly() const
{
    const FileListEntry* entry = selectedListEntry();
    if (!entry || entry->state != EntryState::WorkingCopyOnly)
        return false;
    m_core.prompt().information(QStringLiteral("\"") + entry->name
                                + QStringLiteral("\" exists in the working copy only."));
    return true;
}

QString Tf_filelist::selectedEntry() const
{
    const FileListEntry* entry = selectedListEntry();
    return entry ? entry->name : QString();
}

QString Tf_filelist::selectedEntryArchive() const
{
    const FileListEntry* entry = selectedListEntry();
    if (!entry)
        return QString();
    // When compared with another revision, the list can hold entries that this archive lacks;
    // those have to be fetched from the other one.
    return entry->onlyInOther ? m_listing.otherArchive : m_listing.archive;
}

void Tf_filelist::addContextAction(QAction* action)
{
    // Further actions keep the order in which they were added, as each goes directly before the
    // separator.
    pmFiles->insertAction(acCancelSeparator, action);
}

void Tf_filelist::viewAsText()
{
    if (!refuseWorkingCopyOnly())
        InspectCommands(m_core).viewAsText(selectedEntryArchive(), selectedEntry());
}

void Tf_filelist::compareToActive()
{
    if (!refuseWorkingCopyOnly())
        InspectCommands(m_core).compareToActive(selectedEntryArchive(), selectedEntry());
}

void Tf_filelist::compareToRevision()
{
    const FileListEntry* listed = selectedListEntry();
    if (!listed || m_listing.otherArchive.isEmpty())
        return;
    // The comparison needs the entry in both archives, so one missing on either side is refused
    // with a message.
    if (listed->onlyInOther || listed->state == EntryState::NotInOther) {
        m_core.prompt().information(QStringLiteral("\"") + listed->name
                                    + QStringLiteral("\" is in only one of the two revisions."));
        return;
    }
    InspectCommands(m_core).compareToRevision(m_listing.archive, m_listing.otherArchive, listed->name);
}

void Tf_filelist::saveFileAs()
{
    if (!refuseWorkingCopyOnly())
        InspectCommands(m_core).saveFileAs(selectedEntryArchive(), selectedEntry());
}

void Tf_filelist::sortByColumn(int column)
{
    // The date column newest first, by its date and time; every other one as text.
    const bool byDate = column == RevisionFileList::DateTime;
    m_ui->lbFiles->SortByColumn(column, !byDate, byDate);
}
