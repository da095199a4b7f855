#include "projectinfodialog.h"

#include "app/settings.h"
#include "app/vellumcore.h"
#include "app/windowplacement.h"
#include "components/dialogkeys.h"
#include "ui_projectinfodialog.h"

namespace {

const QString kSection = QStringLiteral("proform");

} // namespace

QStringList MemoLines(const QString& text)
{
    if (text.isEmpty())
        return QStringList();
    QStringList lines = text.split(QLatin1Char('\n'));
    if (text.endsWith(QLatin1Char('\n')))
        lines.removeLast();
    return lines;
}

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
    EnterMovesFocus(m_ui->edName, m_ui->edPublisher);
    EnterMovesFocus(m_ui->edPublisher, m_ui->edCreator);
    EnterMovesFocus(m_ui->edState, m_ui->edComments);
    EnterMovesFocus(m_ui->edShortDescr, m_ui->edSourceFolder);
    EnterMovesFocus(m_ui->edSourceFolder, m_ui->edSourceFolder);
    SetDialogKeys(*this, m_ui->btMain);

    KeepPlacement(*this, m_core, kSection);
}

Tf_newproject::~Tf_newproject() = default;

void Tf_newproject::run(ProjectInfoRequest& request)
{
    m_request = &request;
    m_form.open(request);
    toControls();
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
    m_ui->edName->setText(f.name);
    m_ui->edName->setEnabled(f.nameEnabled);
    m_ui->edPublisher->setText(f.publisher);
    m_ui->edCreator->setText(f.creator);
    m_ui->lbDate->setText(f.dateText);
    m_ui->meDescription->setPlainText(f.description.join(QLatin1Char('\n')));
    m_ui->edShortDescr->setText(f.shortdescr);
    m_ui->edState->setText(f.state);
    m_ui->edComments->setText(f.comments);
    m_ui->cbAllowUpdate->setChecked(f.allowupdate);
    m_ui->cbAllowDistRevisions->setChecked(f.allowdistrevisions);
    m_ui->cbRequireTested->setChecked(f.requiretestforrelease);
    m_ui->cbRequireAccepted->setChecked(f.requireacceptedforrelease);
    m_ui->cbAllowDelete->setChecked(f.allowdelete);
    m_ui->meEmails->setPlainText(f.emails.join(QLatin1Char('\n')));
    m_ui->edSourceFolder->setText(f.sourceFolder);
    m_ui->meExclude->setPlainText(f.excludes.join(QLatin1Char('\n')));
    m_ui->meNotes->setPlainText(f.notes.join(QLatin1Char('\n')));
    m_ui->btMain->setText(m_texts(f.mainButtonCaption));
    for (QWidget* w : std::initializer_list<QWidget*>{m_ui->cbAllowUpdate, m_ui->cbAllowDistRevisions,
                                                      m_ui->cbRequireTested, m_ui->cbRequireAccepted,
                                                      m_ui->cbAllowDelete, m_ui->edSourceFolder, m_ui->btBrowse})
        w->setEnabled(f.optionsEnabled);
}

void Tf_newproject::fromControls()
{
    ProjectInfoFields& f = m_form.fields;
    f.locationIndex = m_ui->cbLocation->currentIndex();
    f.name = m_ui->edName->text();
    f.publisher = m_ui->edPublisher->text();
    f.creator = m_ui->edCreator->text();
    f.description = MemoLines(m_ui->meDescription->toPlainText());
    f.shortdescr = m_ui->edShortDescr->text();
    f.state = m_ui->edState->text();
    f.comments = m_ui->edComments->text();
    f.allowupdate = m_ui->cbAllowUpdate->isChecked();
    f.allowdistrevisions = m_ui->cbAllowDistRevisions->isChecked();
    f.requiretestforrelease = m_ui->cbRequireTested->isChecked();
    f.requireacceptedforrelease = m_ui->cbRequireAccepted->isChecked();
    f.allowdelete = m_ui->cbAllowDelete->isChecked();
    f.emails = MemoLines(m_ui->meEmails->toPlainText());
    f.sourceFolder = m_ui->edSourceFolder->text();
    f.excludes = MemoLines(m_ui->meExclude->toPlainText());
    f.notes = MemoLines(m_ui->meNotes->toPlainText());
}

void Tf_newproject::mainButtonClicked()
{
    if (!m_request)
        return;
    fromControls();
    if (m_form.confirm(*m_request, m_core.prompt()))
        accept();
}

void Tf_newproject::browseClicked()
{
    m_form.fields.sourceFolder = m_ui->edSourceFolder->text();
    m_form.browse(m_core.prompt());
    m_ui->edSourceFolder->setText(m_form.fields.sourceFolder);
}
