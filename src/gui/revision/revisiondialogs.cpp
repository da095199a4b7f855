/*
 * Implements two modal dialogs that are kept for the whole run and filled anew by each Execute.
 * The revision dialog turns a request into field values, shows them, and writes them back only
 * when the main button is pressed. The backup locations dialog instead acts at once: each button
 * calls BackupLocations, and the list is rebuilt from the settings after a change. Both keep their
 * placement through the core, which must therefore outlive them.
 */
#include "revisiondialogs.h"

#include "app/vellumcore.h"
#include "app/windowplacement.h"
#include "common/clock.h"
#include "components/columnlistbox.h"
#include "components/dialogkeys.h"
#include "components/formfields.h"
#include "components/gradientbutton.h"
#include "components/memo.h"
#include "components/typededit.h"
#include "revision/backuplocations.h"
#include "revision/revisiondialog.h"
#include "ui_newrevisiondialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

const QString kRevisionSection = QStringLiteral("revform");
const QString kNotesHeight = QStringLiteral("notesheight");
const QString kLocationsSection = QStringLiteral("backuploc");

// Changes only family and weight, so the size of the base font stays. The second family is used
// where Verdana is not installed.
QFont boldVerdana(const QFont& base)
{
    QFont f = base;
    f.setFamilies({QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans")});
    f.setBold(true);
    return f;
}

// The look of the program's edit fields: green while typing, yellow under the pointer.
void styleEdit(TOrb_edit* edit)
{
    edit->SetColorIn(QColor(202, 255, 202));
    edit->SetColorMouse(QColor(255, 255, 183));
    edit->SetColorOut(Qt::white);
    edit->SetFontEditing(TOrb_font(boldVerdana(edit->font()), edit->palette().color(QPalette::Text)));
}

// The edit has no parent yet. It gets one when the layout holding it is installed on a dialog, and
// until then nobody else deletes it; the same holds for makeButton.
TOrb_edit* makeEdit(const char* name)
{
    auto* edit = named(new TOrb_edit, name);
    styleEdit(edit);
    return edit;
}

TOrb_grbutton* makeButton(const QString& caption, const char* name)
{
    auto* button = named(new TOrb_grbutton(caption), name);
    button->setMinimumSize(80, 24);
    return button;
}

} // namespace

// ---------------------------------------------------------------------------
// Revision dialog

Tf_newrevision::Tf_newrevision(VellumCore& core, QWidget* parent)
    : QDialog(parent)
    , m_core(core)
    , m_ui(std::make_unique<Ui::Tf_newrevision>())
{
    // Must come first: it creates the widgets that the pointers below refer to. The dialog owns
    // these widgets as their parent, so the pointers are never deleted here.
    m_ui->setupUi(this);
    // The caption and the main button change with the mode.
    m_texts.add("textNewRevision", QStringLiteral("New Revision"))
        .add("textRevisionInformation", QStringLiteral("Revision Information"))
        .add("textNewRelease", QStringLiteral("New Release"))
        .add("textReleaseInformation", QStringLiteral("Release Information"))
        .add("textCreate", QStringLiteral("Create"))
        .add("textApply", QStringLiteral("Apply"))
        .add("textRelease", QStringLiteral("Release"));
    TOrb_Language::SetTranslated(this, false);

    edName = m_ui->edName;
    edModifier = m_ui->edModifier;
    lbDate = m_ui->lbDate;
    edHours = m_ui->edHours;
    edTestedBy = m_ui->edTestedBy;
    edAcceptedBy = m_ui->edAcceptedBy;
    meDescription = m_ui->meDescription;
    meNotes = m_ui->meNotes;
    splitter = m_ui->splitter;
    btMain = m_ui->btMain;
    btCancel = m_ui->btCancel;
    for (TOrb_edit* edit : {edName, edModifier, edHours, edTestedBy, edAcceptedBy})
        styleEdit(edit);
    edHours->SetDecimals(1);
    edHours->SetEditMode(mFloatEdit);
    edHours->asFloat(0);
    edHours->Filter();
    TOrb_Language::SetTranslated(btMain, false);
    TOrb_Language::SetTranslated(lbDate, false);

    connect(btMain, &QPushButton::clicked, this, &Tf_newrevision::mainButtonClicked);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    for (TOrb_edit* edit : {edName, edModifier, edHours, edTestedBy, edAcceptedBy})
        EnterMovesFocus(edit, meDescription);
    SetDialogKeys(*this, btMain);

    KeepPlacement(*this, m_core, kRevisionSection);
    // -1 stands for a height never stored. The value can't be used yet, since the splitter has no
    // real height before the dialog is shown, so showEvent applies it.
    m_notesHeight = m_core.windows().readInteger(kRevisionSection, kNotesHeight, -1);
}

Tf_newrevision::~Tf_newrevision()
{
    // If the dialog was never shown, the splitter's sizes mean nothing, and the value read at the
    // start is written back unchanged. Otherwise pane 1, the notes, gives the height the person
    // left it at.
    m_core.windows().writeInteger(kRevisionSection, kNotesHeight,
                                  m_notesHeightApplied ? splitter->sizes().value(1) : m_notesHeight);
}

int Tf_newrevision::CorrectNotesHeight(int notesHeight, int panelHeight, int handleWidth)
{
    // A height never stored counts as out of place.
    if (notesHeight < 0 || panelHeight - notesHeight - handleWidth < 10 || notesHeight > panelHeight)
        return panelHeight / 2;
    return notesHeight;
}

void Tf_newrevision::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_notesHeightApplied)
        return;
    // Set once and never cleared: on later showings the splitter keeps the position the person
    // dragged it to.
    m_notesHeightApplied = true;
    // The panel has its height only once the dialog is laid out.
    const int panel = splitter->height() - splitter->handleWidth();
    // This call takes the full height because it subtracts the handle itself, while the two sizes
    // must add up to the height without it. For a height of 305, a handle of 5 and a stored 120,
    // the panes get 180 and 120; with nothing stored they get 148 and 152.
    const int notes = CorrectNotesHeight(m_notesHeight, splitter->height(), splitter->handleWidth());
    splitter->setSizes({panel - notes, notes});
}

void Tf_newrevision::Execute(RevisionDialogRequest& request)
{
    // Lets mainButtonClicked reach the request while exec() blocks below. It is cleared at the
    // end, because the request belongs to the caller and may be gone after the return.
    m_request = &request;
    const RevisionFormFields f = RevisionFormOnShow(request, m_core.settings.user, Clock::now());
    setWindowTitle(m_texts(f.caption));
    btMain->setText(m_texts(f.button));
    // The same field list is used for reading in mainButtonClicked, so what is shown and what is
    // read back can't drift apart.
    ShowFormFields(*this, ProjectFields::revisionFields(), f.values);
    edName->setEnabled(f.nameEnabled);
    lbDate->setText(f.date);
    if (f.nameEnabled)
        edName->setFocus(Qt::OtherFocusReason);
    else
        meDescription->setFocus(Qt::OtherFocusReason);
    exec();
    // The dialog is reused, so a name locked for this request must not stay locked. This line and
    // RevisionFormOnClose run after Cancel as well as after the main button.
    edName->setEnabled(true);
    RevisionFormOnClose(request);
    m_request = nullptr;
}

void Tf_newrevision::mainButtonClicked()
{
    if (!m_request)
        return;
    // Only the values are filled in; caption, button, date and nameEnabled keep their defaults.
    // The time handed to RevisionFormApply is that of the press, not of the showing. Cancel never
    // gets here, so RevisionFormApply is not run for it.
    RevisionFormFields f;
    ReadFormFields(*this, ProjectFields::revisionFields(), f.values);
    RevisionFormApply(*m_request, f, Clock::now());
    accept();
}

// ---------------------------------------------------------------------------
// Backup locations dialog

Tf_backuplocations::Tf_backuplocations(VellumCore& core, QWidget* parent)
    : QDialog(parent)
    , m_core(core)
{
    setObjectName(QStringLiteral("Tf_backuplocations"));
    setWindowTitle(QStringLiteral("Project Backup Location(s)"));
    setModal(true);
    resize(480, 320);

    lbLocations = named(new TOrb_listbox, "lbLocations");
    edLocation = makeEdit("edLocation");
    auto* btAdd = makeButton(QStringLiteral("Add"), "btAdd");
    auto* btModify = makeButton(QStringLiteral("Modify"), "btModify");
    auto* btDelete = makeButton(QStringLiteral("Delete"), "btDelete");
    auto* btExplore = makeButton(QStringLiteral("Explore"), "btExplore");
    auto* btBrowse = makeButton(QStringLiteral("Browse"), "btBrowse");
    auto* btClose = makeButton(QStringLiteral("Close"), "btClose");
    // A newcomer meets this dialog first, before any project.
    auto* explain = named(new QLabel(QStringLiteral("A backup location is a folder, often on a shared drive, where "
                                                    "Vellum keeps projects and the archives of their revisions.")),
                          "lbExplain");
    explain->setWordWrap(true);

    auto* field = new QHBoxLayout;
    field->addWidget(named(new QLabel(QStringLiteral("Location:")), "lbLocation"));
    field->addWidget(edLocation, 1);
    field->addWidget(btBrowse);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btAdd);
    buttons->addWidget(btModify);
    buttons->addWidget(btDelete);
    buttons->addStretch(1);
    buttons->addWidget(btExplore);
    buttons->addWidget(btClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(explain);
    layout->addWidget(lbLocations, 1);
    layout->addLayout(field);
    layout->addLayout(buttons);

    // Copies the path into the field, where it can be edited and then stored with Modify.
    connect(lbLocations, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { edLocation->setText(item->text()); });
    connect(lbLocations, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { BackupLocations::openIfExists(m_core, lbLocations->row(item)); });
    // The list is rebuilt only when the call reports success. Otherwise the typed path stays in
    // the field, ready to be corrected; Modify and Delete work the same way.
    connect(btAdd, &QPushButton::clicked, this, [this] {
        if (BackupLocations::add(m_core, edLocation->text()))
            refill();
    });
    connect(btModify, &QPushButton::clicked, this, [this] {
        if (BackupLocations::modify(m_core, lbLocations->ItemIndex(), edLocation->text()))
            refill();
    });
    connect(btDelete, &QPushButton::clicked, this, [this] {
        if (BackupLocations::remove(m_core, lbLocations->ItemIndex()))
            refill();
    });
    connect(btExplore, &QPushButton::clicked, this,
            [this] { BackupLocations::explore(m_core, lbLocations->ItemIndex()); });
    connect(btBrowse, &QPushButton::clicked, this, [this] {
        const QString chosen = BackupLocations::browse(m_core, edLocation->text());
        // An empty result leaves the field as it was. A chosen folder only lands in the field; Add
        // or Modify must still be pressed to store it.
        if (!chosen.isEmpty())
            edLocation->setText(chosen);
    });
    connect(btClose, &QPushButton::clicked, this, &QDialog::accept);

    SetDialogKeys(*this, btAdd);
    KeepEnterOff(btDelete);
    KeepPlacement(*this, m_core, kLocationsSection);
}

void Tf_backuplocations::refill()
{
    lbLocations->Clear();
    // List rows must keep the order of the settings, because the handlers pass a row number to
    // BackupLocations as the index of the location. Sorting or filtering the list alone would make
    // Delete hit the wrong entry.
    for (const QString& location : m_core.settings.backuplocation)
        lbLocations->AddItem(location);
    edLocation->clear();
}

void Tf_backuplocations::Execute(BackupLocationsRequest& request)
{
    // Needed at each showing: the dialog lives on between requests, and the settings may have
    // changed since the last one.
    refill();
    // The field takes the focus, so that no line is selected until one is clicked.
    edLocation->setFocus(Qt::OtherFocusReason);
    exec();
    // Set however the dialog was closed, since the buttons have already done their work by then.
    request.execute = true;
}
