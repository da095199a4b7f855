#include "comparefilesdialog.h"

#include "app/prompt.h"
#include "app/vellumcore.h"
#include "app/windowplacement.h"
#include "compareresultview.h"
#include "components/dialogkeys.h"
#include "components/headercontrol.h"
#include "components/progressbar.h"
#include "selectedlineswindow.h"
#include "ui_comparefilesdialog.h"

#include <QDir>
#include <QMenu>

namespace {

const QString kSection = QStringLiteral("comparefiles");

} // namespace

Tf_comparefiles::Tf_comparefiles(VellumCore& core, QWidget* parent)
    : QDialog(parent)
    , m_core(core)
    , m_ui(std::make_unique<Ui::Tf_comparefiles>())
{
    m_ui->setupUi(this);
    m_texts.add("textNotCompared", CompareFiles::notComparedText())
        .add("textDifferences", QStringLiteral("%1 differences found."))
        .add("textUnreadable", QStringLiteral("Failed to open source files for comparision."))
        .add("textBinaryDiffer", QStringLiteral("Binary files \"%1\" and \"%2\" differ."))
        .add("textBinarySame", QStringLiteral("Binary files \"%1\" and \"%2\" are identical."))
        .add("textNotComparedBecause", QStringLiteral("The files are not compared: %1"))
        .add("textWorkingCopy", QStringLiteral("Working copy: %1"));

    for (const QString& caption : CompareFiles::headerCaptions())
        m_ui->hdResult->AddSection(caption, 50);
    m_model = new CompareResultModel(this);
    m_ui->lbResult->setResultModel(m_model);
    m_ui->lbResult->followHeader(m_ui->hdResult);
    m_ui->lbStatus->setText(m_texts(CompareFiles::notComparedText()));
    // Filled in at run time: not texts to translate.
    for (QLabel* value : {static_cast<QLabel*>(m_ui->lbStatus), static_cast<QLabel*>(m_ui->lbTitle1),
                          static_cast<QLabel*>(m_ui->lbTitle2)})
        TOrb_Language::SetTranslated(value, false);

    pmResult = named(new QMenu(this), "pmResult");
    QAction* next = pmResult->addAction(QStringLiteral("Go to next difference"));
    next->setObjectName(QStringLiteral("acNextDifference"));
    QAction* selected = pmResult->addAction(QStringLiteral("Show selected lines in new window"));
    selected->setObjectName(QStringLiteral("acShowSelectedLines"));
    pmResult->addSeparator();
    pmResult->addAction(QStringLiteral("Cancel"))->setObjectName(QStringLiteral("acCancel"));

    m_selectedLines = new Tf_selectedlines(core, this);

    SetDialogKeys(*this, m_ui->btCompare);
    KeepPlacement(*this, m_core, kSection);

    connect(m_ui->btOpen1, &QPushButton::clicked, this, [this] { chooseFile(m_ui->edFile1); });
    connect(m_ui->btOpen2, &QPushButton::clicked, this, [this] { chooseFile(m_ui->edFile2); });
    connect(m_ui->btCompare, &QPushButton::clicked, this, &Tf_comparefiles::compare);
    connect(m_ui->btNext, &QPushButton::clicked, this, &Tf_comparefiles::goToNextDifference);
    connect(m_ui->btPrevious, &QPushButton::clicked, this, &Tf_comparefiles::goToPreviousDifference);
    connect(next, &QAction::triggered, this, &Tf_comparefiles::goToNextDifference);
    connect(selected, &QAction::triggered, this, &Tf_comparefiles::showSelectedLines);
    connect(m_ui->lbResult, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { pmResult->popup(m_ui->lbResult->viewport()->mapToGlobal(at)); });
}

Tf_comparefiles::~Tf_comparefiles() = default;

void Tf_comparefiles::run(CompareFilesRequest& request)
{
    m_ui->edFile1->setText(request.file1);
    m_ui->edFile2->setText(request.file2);
    m_requestFiles[0] = request.file1;
    m_requestFiles[1] = request.file2;
    m_requestTitles[0] = request.title1;
    m_requestTitles[1] = request.title2;
    m_ui->lbTitle1->setFullText(QString());
    m_ui->lbTitle2->setFullText(QString());
    m_model->clear();
    fdifferencesfound = 0;
    m_ui->pbCompare->SetPosition(0);
    exec();
    request.execute = true;
}

void Tf_comparefiles::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    halveColumns();
    m_ui->lbStatus->setText(m_texts(CompareFiles::notComparedText()));
    if (CompareFiles::bothExist(m_ui->edFile1->text(), m_ui->edFile2->text()))
        compare();
}

void Tf_comparefiles::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    halveColumns();
}

void Tf_comparefiles::halveColumns()
{
    // Each file gets half of the width.
    const int half = m_ui->hdResult->width() / 2 - 2;
    for (int section = 0; section < m_ui->hdResult->count(); ++section)
        m_ui->hdResult->resizeSection(section, qMax(1, half));
}

QString Tf_comparefiles::title(int side) const
{
    const QString file = (side == 0 ? m_ui->edFile1 : m_ui->edFile2)->text();
    if (file == m_requestFiles[side] && !m_requestTitles[side].isEmpty())
        return m_requestTitles[side];
    return QDir::toNativeSeparators(file);
}

void Tf_comparefiles::chooseFile(QLineEdit* field)
{
    const QString chosen = m_core.prompt().openFileName(CompareFiles::openRequest(field->text(), m_core.settings));
    // An empty answer leaves the field unchanged.
    if (!chosen.isEmpty())
        field->setText(chosen);
}

void Tf_comparefiles::compare()
{
    if (fcomparerunning)
        return;
    fcomparerunning = true;
    m_model->clear();
    m_ui->pbCompare->SetPosition(0);
    fdifferencesfound = 0;
    m_ui->btCompare->setEnabled(false);

    const QString file1 = m_ui->edFile1->text();
    const QString file2 = m_ui->edFile2->text();
    const QString title1 = title(0);
    const QString title2 = title(1);
    m_ui->lbTitle1->setFullText(m_texts.value(title1));
    m_ui->lbTitle2->setFullText(m_texts.value(title2));
    auto comparison = std::make_shared<FileComparison>();
    DiffOptions options;
    // Progress crosses to the window's thread as queued calls.
    options.progress = [bar = m_ui->pbCompare](int percent) {
        QMetaObject::invokeMethod(
            bar, [bar, percent] { bar->SetPosition(percent); }, Qt::QueuedConnection);
    };
    m_comparison.start(
        [comparison, file1, file2, title1, title2, options](const CancelFlag& cancel) mutable {
            options.cancel = &cancel;
            *comparison = CompareFiles::compare(file1, file2, options, title1, title2);
        },
        [this, comparison] { compared(comparison); });
}

void Tf_comparefiles::compared(const std::shared_ptr<FileComparison>& comparison)
{
    if (m_stopping)
        comparison->result = FileComparison::Result::Cancelled;
    switch (comparison->result) {
    case FileComparison::Result::Compared: fdifferencesfound = comparison->outcome.differences; break;
    case FileComparison::Result::Unreadable:
    case FileComparison::Result::TooLarge: m_core.prompt().error(comparison->message); break;
    case FileComparison::Result::Binary:
    case FileComparison::Result::Cancelled: break;
    }
    const QString status = CompareFiles::statusText(*comparison);
    if (comparison->result == FileComparison::Result::Compared) {
        m_model->setComparison(std::move(*comparison));
        if (fdifferencesfound > 0)
            goToNextDifference();
    }
    m_ui->pbCompare->SetPosition(100);
    fcomparerunning = false;
    m_ui->btCompare->setEnabled(true);
    m_ui->lbStatus->setText(m_texts(status));
    Q_EMIT compareFinished();
}

void Tf_comparefiles::stopComparing()
{
    if (!m_comparison.running())
        return;
    m_stopping = true;
    m_comparison.cancel();
    // Painting while the comparison reaches its next safe point.
    m_comparison.wait(QEventLoop::ExcludeUserInputEvents);
    m_stopping = false;
}

// accept() and reject() both end in done(), so stopping here covers either way of closing.
void Tf_comparefiles::done(int result)
{
    stopComparing();
    m_selectedLines->hide();
    QDialog::done(result);
}

int Tf_comparefiles::selectedRow() const
{
    const QModelIndex current = m_ui->lbResult->currentIndex();
    return current.isValid() && m_ui->lbResult->selectionModel()->isSelected(current) ? current.row() : -1;
}

void Tf_comparefiles::selectDifference(int row)
{
    if (row < 0) {
        m_core.prompt().information(CompareFiles::noDifferenceText());
        return;
    }
    const QModelIndex index = m_model->index(row);
    m_ui->lbResult->setCurrentIndex(index);
    m_ui->lbResult->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    m_ui->lbResult->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

void Tf_comparefiles::goToNextDifference()
{
    selectDifference(CompareFiles::nextDifference(m_model->comparison().outcome.steps, selectedRow()));
}

void Tf_comparefiles::goToPreviousDifference()
{
    selectDifference(CompareFiles::previousDifference(m_model->comparison().outcome.steps, selectedRow()));
}

void Tf_comparefiles::showSelectedLines()
{
    QModelIndexList rows = m_ui->lbResult->selectionModel()->selectedIndexes();
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QStringList first;
    QStringList second;
    for (const QModelIndex& index : rows) {
        const DiffStep& step = m_model->comparison().outcome.steps.at(index.row());
        if (!step.onlyInSecond())
            first << m_model->comparison().first.line(step.first);
        if (!step.onlyInFirst())
            second << m_model->comparison().second.line(step.second);
    }
    m_selectedLines->showLines(first, second);
}
