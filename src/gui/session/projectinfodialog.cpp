/*
 * Moves project data between a ProjectInfoForm and the controls of the window. run() opens the
 * form on the request, toControls() shows its fields, and the main button sends the edits back
 * through fromControls() before the form's confirm() decides whether the window may close. The
 * form holds the state and the enabling rules; the window only applies them.
 */
#include "projectinfodialog.h"

#include "app/settings.h"
#include "app/vellumcore.h"
#include "app/windowplacement.h"
#include "components/dialogkeys.h"
#include "components/formfields.h"
#include "ui_projectinfodialog.h"

namespace {

const QString kSection = QStringLiteral("proform");

} // namespace

Tf_newproject::Tf_newproject(VellumCore& core, QWidget* parent)
    : QDialog(parent)
    , m_core(core)
    , m_form(core.settings)
    , m_ui(std::make_unique<Ui::Tf_newproject>())
    , m_texts(this)
{
    m_ui->setupUi(this);
    // The caption and the main button change with the mode; the date is the project's.
    m_texts.add("textNewProject", QStringLiteral("New Project"))
        .add("textProjectInfo", QStringLiteral("Project Info"))
        .add("textCreate", QStringLiteral("Create"))
        .add("textApply", QStringLiteral("Apply"));
    TOrb_Language::SetTranslated(this, false);
    TOrb_Language::SetTranslated(m_ui->btMain, false);
    TOrb_Language::SetTranslated(m_ui->lbDate, false);

    connect(m_ui->btMain, &QPushButton::clicked, this, &Tf_newproject::mainButtonClicked);
    connect(m_ui->btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ui->btBrowse, &QPushButton::clicked, this, &Tf_newproject::browseClicked);
    // Three separate Enter chains: name, publisher, creator; state, comments; short description,
    // source folder. The last field names itself as target, so the chain goes no further.
    EnterMovesFocus(m_ui->edName, m_ui->edPublisher);
    EnterMovesFocus(m_ui->edPublisher, m_ui->edCreator);
    EnterMovesFocus(m_ui->edState, m_ui->edComments);
    EnterMovesFocus(m_ui->edShortDescr, m_ui->edSourceFolder);
    EnterMovesFocus(m_ui->edSourceFolder, m_ui->edSourceFolder);
    SetDialogKeys(*this, m_ui->btMain);

    KeepPlacement(*this, m_core, kSection);
}

// Defined here because the header only declares Ui::Tf_newproject, and unique_ptr needs the
// complete type to delete it.
Tf_newproject::~Tf_newproject() = default;

void Tf_newproject::run(ProjectInfoRequest& request)
{
    m_request = &request;
    m_form.open(request);
    toControls();
    // A reused window may still show another page. The focus choice below depends on toControls()
    // having set the enabled states, since a disabled field cannot take the focus.
    m_ui->pages->setCurrentIndex(0);
    (m_ui->edName->isEnabled() ? m_ui->edName : m_ui->edPublisher)->setFocus(Qt::OtherFocusReason);
    exec();
    m_request = nullptr;
}

void Tf_newproject::toControls()
{
    const ProjectInfoFields& f = m_form.fields;
    setWindowTitle(m_texts(f.caption));
    m_ui->cbLocation->clear();
    m_ui->cbLocation->addItems(f.locations);
    m_ui->cbLocation->setCurrentIndex(f.locationIndex);
    m_ui->cbLocation->setEnabled(f.locationEnabled);
    m_ui->lbDate->setText(f.dateText);
    m_ui->btMain->setText(m_texts(f.mainButtonCaption));
    const auto& table = ProjectFields::projectHead();
    ShowFormFields(*this, table, f.values);
    // A creator-only field follows optionsEnabled; other fields, including widgets without a table
    // entry, are enabled.
    for (QWidget* w : FormFieldWidgets(*this)) {
        const auto* field = ProjectFields::formField(table, FormFieldName(w));
        w->setEnabled(field && field->creatorOnly ? f.optionsEnabled : true);
    }
    // Must follow the loop, which would otherwise overwrite the name field's own rule.
    m_ui->edName->setEnabled(f.nameEnabled);
    m_ui->btBrowse->setEnabled(f.optionsEnabled);
}

void Tf_newproject::fromControls()
{
    ProjectInfoFields& f = m_form.fields;
    f.locationIndex = m_ui->cbLocation->currentIndex();
    ReadFormFields(*this, ProjectFields::projectHead(), f.values);
}

void Tf_newproject::mainButtonClicked()
{
    if (!m_request)
        return;
    fromControls();
    // When confirm() returns false the window stays open with the edits still in the controls.
    if (m_form.confirm(*m_request, m_core.prompt()))
        accept();
}

void Tf_newproject::browseClicked()
{
    // Only the source folder makes the round trip, so browse() starts from what is typed now and
    // unsaved edits in other controls stay untouched.
    m_form.fields.values.location = m_ui->edSourceFolder->text();
    m_form.browse(m_core.prompt());
    m_ui->edSourceFolder->setText(m_form.fields.values.location);
}
