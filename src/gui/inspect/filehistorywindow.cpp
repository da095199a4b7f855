/*
 * Lists how one file fared from revision to revision, a row for each FileVersion, and hands the
 * selected ones on to be compared or saved. run() empties the window, starts the request's read
 * function on m_reading and enters the modal loop; the finish callback moves the result into
 * m_versions, and readingFinished() fills the tree from it. A row's number is also its index in
 * m_versions, and the selection, the button states and both commands rely on that. done() ends a
 * reading still under way before the dialog closes.
 */
#include "filehistorywindow.h"

#include "app/vellumcore.h"
#include "app/windowplacement.h"
#include "common/localeformat.h"
#include "common/textutils.h"
#include "common/utf8bytes.h"
#include "components/dialogkeys.h"
#include "inspect/inspectcommands.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

enum Column { Revision, Change, Size, Date, Crc, ColumnCount };

// Qt makes push buttons in a dialog auto-default, so Enter would press whichever of them has the
// focus; that is switched off here.
QPushButton* makeButton(const QString& caption, const char* name)
{
    auto* button = named(new QPushButton(caption), name);
    button->setAutoDefault(false);
    return button;
}

// Builds the cells in Column order. A version without the file leaves size, date and CRC empty,
// except that an unreadable one shows its error in the Size column.
QStringList rowTexts(const FileVersion& v)
{
    QStringList texts(ColumnCount);
    texts[Revision] = v.revision;
    texts[Change] = FileVersionChangeText(v.change);
    if (v.present()) {
        texts[Size] = FormatByteSize(v.size);
        texts[Date] = LocaleFormat::DateTimeToStr(v.dateTime);
        // Padded to eight hexadecimal digits, so a CRC of 0x1a2b shows as 00001A2B.
        texts[Crc] = QStringLiteral("%1").arg(v.crc, 8, 16, QLatin1Char('0')).toUpper();
    } else if (v.change == FileVersion::Change::Unreadable) {
        texts[Size] = PrintableText(v.error);
    }
    return texts;
}

} // namespace

Tf_filehistory::Tf_filehistory(VellumCore& core, QWidget* parent)
    : QDialog(parent)
    , m_core(core)
{
    setObjectName(QStringLiteral("Tf_filehistory"));
    setWindowTitle(QStringLiteral("File History"));
    setModal(true);
    resize(620, 420);

    lbPath = named(new QLabel, "lbPath");
    lbPath->setTextFormat(Qt::PlainText);
    lbPath->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lbStatus = named(new QLabel, "lbStatus");
    // Both labels are filled at run time, with a path and a formatted count, so they are kept out
    // of the translation of captions.
    TOrb_Language::SetTranslated(lbPath, false);
    TOrb_Language::SetTranslated(lbStatus, false);
    m_texts.add("textReading", QStringLiteral("Reading the revisions..."))
        .add("textNoRevision", QStringLiteral("No revision holds this file."))
        .add("textSummary", QStringLiteral("In %1 of %2 revisions, %3 changes."));
    lvVersions = named(new QTreeWidget, "lvVersions");
    lvVersions->setRootIsDecorated(false);
    lvVersions->setUniformRowHeights(true);
    lvVersions->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_texts.add("textColumnRevision", QStringLiteral("Revision"))
        .add("textColumnChange", QStringLiteral("Change"))
        .add("textColumnSize", QStringLiteral("Size"))
        .add("textColumnDate", QStringLiteral("Date"))
        .add("textColumnCrc", QStringLiteral("CRC"));
    showColumnCaptions();
    lvVersions->header()->setStretchLastSection(false);
    lvVersions->header()->setSectionResizeMode(QHeaderView::ResizeToContents);

    btCompare = makeButton(QStringLiteral("Compare"), "btCompare");
    btSaveFileAs = makeButton(QStringLiteral("Save File As.."), "btSaveFileAs");
    btClose = makeButton(QStringLiteral("Close"), "btClose");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btCompare);
    buttons->addWidget(btSaveFileAs);
    buttons->addStretch(1);
    buttons->addWidget(btClose);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbPath);
    layout->addWidget(lvVersions, 1);
    layout->addWidget(lbStatus);
    layout->addLayout(buttons);

    connect(lvVersions, &QTreeWidget::itemSelectionChanged, this, &Tf_filehistory::updateButtons);
    // A double click compares only while exactly two rows are selected; compareSelected() then
    // checks whether that pair can be compared.
    connect(lvVersions, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (selectedVersions().size() == 2)
            compareSelected();
    });
    connect(btCompare, &QPushButton::clicked, this, &Tf_filehistory::compareSelected);
    connect(btSaveFileAs, &QPushButton::clicked, this, &Tf_filehistory::saveSelected);
    connect(btClose, &QPushButton::clicked, this, &QDialog::accept);
    SetDialogKeys(*this, btCompare);
    KeepPlacement(*this, m_core, QStringLiteral("filehistory"));
}

void Tf_filehistory::showColumnCaptions()
{
    lvVersions->setHeaderLabels({m_texts.text("textColumnRevision"), m_texts.text("textColumnChange"),
                                 m_texts.text("textColumnSize"), m_texts.text("textColumnDate"),
                                 m_texts.text("textColumnCrc")});
}

Tf_filehistory::~Tf_filehistory() = default;

void Tf_filehistory::run(FileHistoryRequest& request)
{
    m_path = request.path;
    m_versions.clear();
    lbPath->setText(QDir::toNativeSeparators(PrintableText(m_path)));
    lvVersions->clear();
    // The window is reused from run to run, so the captions are fetched again each time instead of
    // keeping those set by the constructor.
    showColumnCaptions();
    lbStatus->setText(m_texts.text("textReading"));
    updateButtons();

    // Shared by the work and the finish callback, so the vector lives until both are gone. The
    // work writes only here, and m_versions stays empty until the callback takes the result over.
    auto result = std::make_shared<QVector<FileVersion>>();
    m_reading.start([result, read = request.read](const CancelFlag& cancel) { *result = read(cancel); },
                    [this, result] {
                        m_versions = std::move(*result);
                        readingFinished();
                    });
    // Returns once the window is closed, in whatever way, so execute is set even when the reading
    // was cut short.
    exec();
    request.execute = true;
}

// QDialog leads accept(), reject() and the title bar's close through done(), so this one override
// covers them all.
void Tf_filehistory::done(int result)
{
    // Closed while reading: the reading stops at the next archive, the
    // window painting meanwhile.
    m_reading.cancel();
    // With user input left out, a second click on Close cannot enter done() again during the wait.
    m_reading.wait(QEventLoop::ExcludeUserInputEvents);
    QDialog::done(result);
}

void Tf_filehistory::readingFinished()
{
    int present = 0;
    int changes = 0;
    lvVersions->clear();
    for (const FileVersion& v : m_versions) {
        auto* item = new QTreeWidgetItem(lvVersions, rowTexts(v));
        // Only these three states count as a change and get the bold caption; a version in any
        // other state adds nothing to the count.
        const bool marked = v.change == FileVersion::Change::Appeared || v.change == FileVersion::Change::Changed
            || v.change == FileVersion::Change::Disappeared;
        if (marked) {
            QFont font = item->font(Change);
            font.setBold(true);
            item->setFont(Change, font);
        }
        if (!v.present())
            item->setForeground(Revision, palette().brush(QPalette::Disabled, QPalette::Text));
        present += v.present() ? 1 : 0;
        changes += marked ? 1 : 0;
    }
    // Zero covers both an empty history and one where no revision has the file. Otherwise, with
    // five versions of which four hold the file, one marked as appeared and one as changed, the
    // line reads "In 4 of 5 revisions, 2 changes."
    if (present == 0)
        lbStatus->setText(m_texts.text("textNoRevision"));
    else
        lbStatus->setText(m_texts.text("textSummary").arg(present).arg(m_versions.size()).arg(changes));
    updateButtons();
}

// Walks the rows from the top, so the result follows the row order and not the order of clicking.
// The pointers lead into m_versions and hold only until that vector is changed.
QVector<const FileVersion*> Tf_filehistory::selectedVersions() const
{
    QVector<const FileVersion*> selected;
    // run() empties m_versions before the tree, so for a moment a row may have no version; the
    // bound check skips such rows.
    for (int row = 0; row < lvVersions->topLevelItemCount(); ++row)
        if (row < m_versions.size() && lvVersions->topLevelItem(row)->isSelected())
            selected.append(&m_versions.at(row));
    return selected;
}

void Tf_filehistory::updateButtons()
{
    const QVector<const FileVersion*> selected = selectedVersions();
    // The size is tested first because at(0) and at(1) need two elements.
    btCompare->setEnabled(selected.size() == 2 && CanCompareVersions(*selected.at(0), *selected.at(1)));
    btSaveFileAs->setEnabled(selected.size() == 1 && selected.at(0)->present());
}

void Tf_filehistory::compareSelected()
{
    // Checked again although the button is disabled for other selections, since a double click and
    // outside callers come here without passing the button.
    const QVector<const FileVersion*> selected = selectedVersions();
    if (selected.size() != 2 || !CanCompareVersions(*selected.at(0), *selected.at(1)))
        return;
    // The older version on the left.
    const FileVersion& older = *selected.at(0);
    const FileVersion& newer = *selected.at(1);
    // With rows 2 and 5 selected, row 5 gives the first archive and the entry name, row 2 the
    // second archive.
    InspectCommands(m_core).compareToRevision(newer.archive, older.archive, newer.entry);
}

void Tf_filehistory::saveSelected()
{
    const QVector<const FileVersion*> selected = selectedVersions();
    if (selected.size() == 1 && selected.at(0)->present())
        InspectCommands(m_core).saveFileAs(selected.at(0)->archive, selected.at(0)->entry);
}
