/*
 * Shows the fields of a ProjectInfoForm on four tab pages and hands the edits back to it. Each
 * run() opens the form for the request and copies its fields into the controls; the main button
 * copies the controls back and asks the form to confirm, which decides whether the window closes.
 * The form's fields are therefore only as fresh as the last copy, and while the user types the
 * controls hold the newer values. Multi-line fields are string lists in the form and plain text in
 * the controls, with MemoLines() turning the text back into a list.
 */
#include "projectinfodialog.h"

#include "app/settings.h"
#include "app/vellumcore.h"
#include "app/windowplacement.h"
#include "components/checkbox.h"
#include "components/dialogkeys.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString kSection = QStringLiteral("proform");

} // namespace

// Splitting "a\nb\n" gives "a", "b" and an empty last part, which is dropped, leaving two lines.
// Only one is dropped, so "a\n\n" still yields "a" and an empty line, and "\n" alone yields one
// empty line.
QStringList MemoLines(const QString& text)
{
    if (text.isEmpty())
        return QStringList();
    QStringList lines = text.split(QLatin1Char('\n'));
    if (text.endsWith(QLatin1Char('\n')))
        lines.removeLast();
    return lines;
}

// The controls are built once and filled later by toControls(), so captions set here for the
// window's changing parts are only initial values.
Tf_newproject::Tf_newproject(VellumCore& core, QWidget* parent)
    : QDialog(parent)
    , m_core(core)
    , m_form(core.settings)
{
    setObjectName(QStringLiteral("Tf_newproject"));
    setModal(true);
    resize(520, 460);

    cbLocation = named(new QComboBox, "cbLocation");
    auto* top = new QHBoxLayout;
    top->addWidget(named(new QLabel(QStringLiteral("Location")), "lbLocation"));
    top->addWidget(cbLocation, 1);

    pages = named(new QTabWidget, "pages");

    auto* general = named(new QWidget, "tsGeneral");
    auto* generalForm = new QFormLayout(general);
    edName = named(new QLineEdit, "edName");
    edPublisher = named(new QLineEdit, "edPublisher");
    edCreator = named(new QLineEdit, "edCreator");
    lbDate = named(new QLabel, "lbDate");
    meDescription = named(new QPlainTextEdit, "meDescription");
    edShortDescr = named(new QLineEdit, "edShortDescr");
    edState = named(new QLineEdit, "edState");
    edComments = named(new QLineEdit, "edComments");
    generalForm->addRow(named(new QLabel(QStringLiteral("Name")), "lbName"), edName);
    generalForm->addRow(named(new QLabel(QStringLiteral("Publisher")), "lbPublisher"), edPublisher);
    generalForm->addRow(named(new QLabel(QStringLiteral("Creator")), "lbCreator"), edCreator);
    generalForm->addRow(named(new QLabel(QStringLiteral("Date")), "lbDateCaption"), lbDate);
    generalForm->addRow(named(new QLabel(QStringLiteral("Description")), "lbDescription"), meDescription);
    generalForm->addRow(named(new QLabel(QStringLiteral("Short Descr.")), "lbShortDescr"), edShortDescr);
    generalForm->addRow(named(new QLabel(QStringLiteral("State")), "lbState"), edState);
    generalForm->addRow(named(new QLabel(QStringLiteral("Comments")), "lbComments"), edComments);
    pages->addTab(general, QStringLiteral("General Information"));

    auto* options = named(new QWidget, "tsOptions");
    auto* optionsLayout = new QVBoxLayout(options);
    cbAllowUpdate = named(new TOrb_checkbox(QStringLiteral("Allow Update Revision")), "cbAllowUpdate");
    cbAllowDistRevisions =
        named(new TOrb_checkbox(QStringLiteral("Allow Distribute also Revs")), "cbAllowDistRevisions");
    cbRequireTested =
        named(new TOrb_checkbox(QStringLiteral("Allow release if revision is tested")), "cbRequireTested");
    cbRequireAccepted =
        named(new TOrb_checkbox(QStringLiteral("Allow release if revision is accepted")), "cbRequireAccepted");
    cbAllowDelete = named(new TOrb_checkbox(QStringLiteral("Allow Deleting Revision")), "cbAllowDelete");
    meEmails = named(new QPlainTextEdit, "meEmails");
    for (TOrb_checkbox* box :
         {cbAllowUpdate, cbAllowDistRevisions, cbRequireTested, cbRequireAccepted, cbAllowDelete}) {
        box->setMinimumHeight(20);
        optionsLayout->addWidget(box);
    }
    optionsLayout->addWidget(
        named(new QLabel(QStringLiteral("When sending mail, automatically add  these addresses:")), "lbMailAddresses"));
    optionsLayout->addWidget(meEmails, 1);
    pages->addTab(options, QStringLiteral("Project Options"));

    auto* files = named(new QWidget, "tsFiles");
    auto* filesLayout = new QVBoxLayout(files);
    edSourceFolder = named(new QLineEdit, "edSourceFolder");
    btBrowse = named(new QPushButton(QStringLiteral("Browse")), "btBrowse");
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(named(new QLabel(QStringLiteral("Source Folder")), "lbSourceFolder"));
    folderRow->addWidget(edSourceFolder, 1);
    folderRow->addWidget(btBrowse);
    meExclude = named(new QPlainTextEdit, "meExclude");
    // Without wrapping, one row on screen is exactly one mask, as the hint below asks for.
    meExclude->setLineWrapMode(QPlainTextEdit::NoWrap);
    filesLayout->addLayout(folderRow);
    filesLayout->addWidget(named(new QLabel(QStringLiteral("Exclude from the Revision archive:")), "lbExclude"));
    filesLayout->addWidget(meExclude, 1);
    auto* excludeHint = named(
        new QLabel(QStringLiteral("One mask per line; masks match files. \"*.obj\" leaves out such files in every "
                                  "folder, \"docs/*.pdf\" those below one folder. A mask ending in \"/\" leaves "
                                  "out folders whole: \"node_modules/\" at any depth, \"src/gen/\" that one.")),
        "lbExcludeHint");
    excludeHint->setWordWrap(true);
    filesLayout->addWidget(excludeHint);
    pages->addTab(files, QStringLiteral("Revision Files (Zip)"));

    meNotes = named(new QPlainTextEdit, "meNotes");
    meNotes->setLineWrapMode(QPlainTextEdit::NoWrap);
    pages->addTab(meNotes, QStringLiteral("Notes"));

    // "Create" lasts only until toControls() puts in the form's mainButtonCaption.
    btMain = named(new QPushButton(QStringLiteral("Create")), "btMain");
    btCancel = named(new QPushButton(QStringLiteral("Cancel")), "btCancel");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btMain);
    buttons->addWidget(btCancel);

    // The controls were created without a parent; placing them in the dialog's own layout makes
    // the dialog their owner, so no destructor has to delete them.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(pages, 1);
    layout->addLayout(buttons);

    connect(btMain, &QPushButton::clicked, this, &Tf_newproject::mainButtonClicked);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btBrowse, &QPushButton::clicked, this, &Tf_newproject::browseClicked);
    // Name leads to Publisher and on to Creator, and State leads to Comments. Short Descr. names a
    // field on another page as its target, and Source Folder names itself.
    EnterMovesFocus(edName, edPublisher);
    EnterMovesFocus(edPublisher, edCreator);
    EnterMovesFocus(edState, edComments);
    EnterMovesFocus(edShortDescr, edSourceFolder);
    EnterMovesFocus(edSourceFolder, edSourceFolder);
    SetDialogKeys(*this, btMain);

    KeepPlacement(*this, m_core, kSection);
}

// The form must be opened before toControls(), which reads only the form's fields. m_request
// points at the caller's object and is valid just until exec() returns, hence the reset at the
// end.
void Tf_newproject::run(ProjectInfoRequest& request)
{
    m_request = &request;
    m_form.open(request);
    toControls();
    // The dialog can be run again and would otherwise reopen on the page last used. Focus goes to
    // the name field, or to the publisher when toControls() has disabled the name, since a
    // disabled field cannot take focus.
    pages->setCurrentIndex(0);
    (edName->isEnabled() ? edName : edPublisher)->setFocus(Qt::OtherFocusReason);
    exec();
    m_request = nullptr;
}

// Overwrites every editable control, so text left from an earlier, cancelled showing does not leak
// into this one. A field added to the form needs a line here and one in fromControls().
void Tf_newproject::toControls()
{
    const ProjectInfoFields& f = m_form.fields;
    setWindowTitle(f.caption);
    // Emptied first because the box keeps its items between showings; the index can only be set
    // once the new items are in.
    cbLocation->clear();
    cbLocation->addItems(f.locations);
    cbLocation->setCurrentIndex(f.locationIndex);
    cbLocation->setEnabled(f.locationEnabled);
    edName->setText(f.name);
    edName->setEnabled(f.nameEnabled);
    edPublisher->setText(f.publisher);
    edCreator->setText(f.creator);
    lbDate->setText(f.dateText);
    meDescription->setPlainText(f.description.join(QLatin1Char('\n')));
    edShortDescr->setText(f.shortdescr);
    edState->setText(f.state);
    edComments->setText(f.comments);
    cbAllowUpdate->setChecked(f.allowupdate);
    cbAllowDistRevisions->setChecked(f.allowdistrevisions);
    cbRequireTested->setChecked(f.requiretestforrelease);
    cbRequireAccepted->setChecked(f.requireacceptedforrelease);
    cbAllowDelete->setChecked(f.allowdelete);
    meEmails->setPlainText(f.emails.join(QLatin1Char('\n')));
    edSourceFolder->setText(f.sourceFolder);
    meExclude->setPlainText(f.excludes.join(QLatin1Char('\n')));
    meNotes->setPlainText(f.notes.join(QLatin1Char('\n')));
    btMain->setText(f.mainButtonCaption);
    // One flag switches the five check boxes, the source folder and its Browse button. The mail,
    // exclude and notes memos are not in the list and stay editable. The element type is spelled
    // out because the pointers are of different widget classes and it could not be deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{cbAllowUpdate, cbAllowDistRevisions, cbRequireTested,
                                                      cbRequireAccepted, cbAllowDelete, edSourceFolder, btBrowse})
        w->setEnabled(f.optionsEnabled);
}

// Disabled controls are read as well; they return what toControls() put there, so those fields
// keep their values. The date and the captions are display only and are not read back. An empty
// location box gives index -1.
void Tf_newproject::fromControls()
{
    ProjectInfoFields& f = m_form.fields;
    f.locationIndex = cbLocation->currentIndex();
    f.name = edName->text();
    f.publisher = edPublisher->text();
    f.creator = edCreator->text();
    // MemoLines() undoes the join in toControls(), except that an empty last entry is lost: "a"
    // and "" are shown as "a\n" and come back as "a" alone.
    f.description = MemoLines(meDescription->toPlainText());
    f.shortdescr = edShortDescr->text();
    f.state = edState->text();
    f.comments = edComments->text();
    f.allowupdate = cbAllowUpdate->isChecked();
    f.allowdistrevisions = cbAllowDistRevisions->isChecked();
    f.requiretestforrelease = cbRequireTested->isChecked();
    f.requireacceptedforrelease = cbRequireAccepted->isChecked();
    f.allowdelete = cbAllowDelete->isChecked();
    f.emails = MemoLines(meEmails->toPlainText());
    f.sourceFolder = edSourceFolder->text();
    f.excludes = MemoLines(meExclude->toPlainText());
    f.notes = MemoLines(meNotes->toPlainText());
}

// When confirm() returns false the window stays open, and as toControls() is not called, the
// controls keep what the user typed.
void Tf_newproject::mainButtonClicked()
{
    if (!m_request)
        return;
    fromControls();
    if (m_form.confirm(*m_request, m_core.prompt()))
        accept();
}

// Only the folder passes through the form here, so unsaved edits in the other controls are left
// alone. The typed text is copied in first, so browse() works with what is on screen rather than
// with the value from the last copy.
void Tf_newproject::browseClicked()
{
    m_form.fields.sourceFolder = edSourceFolder->text();
    m_form.browse(m_core.prompt());
    edSourceFolder->setText(m_form.fields.sourceFolder);
}
