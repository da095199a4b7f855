#include "comparefilesdialog.h"

#include "app/prompt.h"
#include "app/vellumcore.h"
#include "app/windowplacement.h"
#include "compareresultview.h"
#include "components/dialogkeys.h"
#include "components/headercontrol.h"
#include "components/progressbar.h"
#include "selectedlineswindow.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

namespace {

const QString kSection = QStringLiteral("comparefiles");

} // namespace

Tf_comparefiles::Tf_comparefiles(VellumCore& core, QWidget* parent)
    : QDialog(parent)
    , m_core(core)
{
    setObjectName(QStringLiteral("Tf_comparefiles"));
    setWindowTitle(QStringLiteral("Compare Files"));
    setModal(true);
    m_texts.add("textNotCompared", CompareFiles::notComparedText())
        .add("textDifferences", QStringLiteral("%1 differences found."))
        .add("textUnreadable", QStringLiteral("Failed to open source files for comparision."))
        .add("textBinaryDiffer", QStringLiteral("Binary files \"%1\" and \"%2\" differ."))
        .add("textBinarySame", QStringLiteral("Binary files \"%1\" and \"%2\" are identical."))
        .add("textNotComparedBecause", QStringLiteral("The files are not compared: %1"));
    resize(820, 560);

    edFile1 = named(new QLineEdit, "edFile1");
    edFile2 = named(new QLineEdit, "edFile2");
    btOpen1 = named(new QPushButton(QStringLiteral("Open")), "btOpen1");
    btOpen2 = named(new QPushButton(QStringLiteral("Open")), "btOpen2");
    btCompare = named(new QPushButton(QStringLiteral("Compare")), "btCompare");
    pbCompare = named(new TOrb_progressbar, "pbCompare");
    pbCompare->setMinimumHeight(18);
    for (QPushButton* button : {btOpen1, btOpen2, btCompare}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    auto* files = new QGridLayout;
    files->addWidget(named(new QLabel(QStringLiteral("File #1:")), "lbFile1"), 0, 0);
    files->addWidget(edFile1, 0, 1);
    files->addWidget(btOpen1, 0, 2);
    files->addWidget(named(new QLabel(QStringLiteral("File #2:")), "lbFile2"), 1, 0);
    files->addWidget(edFile2, 1, 1);
    files->addWidget(btOpen2, 1, 2);
    files->setColumnStretch(1, 1);
    auto* compareRow = new QHBoxLayout;
    compareRow->addWidget(btCompare);
    compareRow->addWidget(pbCompare, 1);

    hdResult = named(new TOrb_headercontrol, "hdResult");
    for (const QString& caption : CompareFiles::headerCaptions())
        hdResult->AddSection(caption, 50);
    m_model = new CompareResultModel(this);
    lbResult = named(new CompareResultView, "lbResult");
    lbResult->setResultModel(m_model);
    lbResult->followHeader(hdResult);
    lbResult->setContextMenuPolicy(Qt::CustomContextMenu);

    lbStatus = named(new QLabel(m_texts(CompareFiles::notComparedText())), "lbStatus");
    TOrb_Language::SetTranslated(lbStatus, false);
    btNext = named(new QPushButton(QStringLiteral("Next")), "btNext");
    btNext->setAutoDefault(false);
    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(lbStatus, 1);
    statusRow->addWidget(btNext);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(files);
    layout->addLayout(compareRow);
    layout->setSpacing(4);
    layout->addWidget(hdResult);
    layout->addWidget(lbResult, 1);
    layout->addLayout(statusRow);

    pmResult = named(new QMenu(this), "pmResult");
    QAction* next = pmResult->addAction(QStringLiteral("Go to next difference"));
    next->setObjectName(QStringLiteral("acNextDifference"));
    QAction* selected = pmResult->addAction(QStringLiteral("Show selected lines in new window"));
    selected->setObjectName(QStringLiteral("acShowSelectedLines"));
    pmResult->addSeparator();
    pmResult->addAction(QStringLiteral("Cancel"))->setObjectName(QStringLiteral("acCancel"));

    m_selectedLines = new Tf_selectedlines(core, this);

    SetDialogKeys(*this, btCompare);
    KeepPlacement(*this, m_core, kSection);

    connect(btOpen1, &QPushButton::clicked, this, [this] { chooseFile(edFile1); });
    connect(btOpen2, &QPushButton::clicked, this, [this] { chooseFile(edFile2); });
    connect(btCompare, &QPushButton::clicked, this, &Tf_comparefiles::compare);
    connect(btNext, &QPushButton::clicked, this, &Tf_comparefiles::goToNextDifference);
    connect(next, &QAction::triggered, this, &Tf_comparefiles::goToNextDifference);
    connect(selected, &QAction::triggered, this, &Tf_comparefiles::showSelectedLines);
    connect(lbResult, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { pmResult->popup(lbResult->viewport()->mapToGlobal(at)); });
}

Tf_comparefiles::~Tf_comparefiles()
{
    stopComparing();
}

void Tf_comparefiles::run(CompareFilesRequest& request)
{
    edFile1->setText(request.file1);
    edFile2->setText(request.file2);
    m_model->clear();
    fdifferencesfound = 0;
    pbCompare->SetPosition(0);
    exec();
    request.execute = true;
}

void Tf_comparefiles::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    halveColumns();
    lbStatus->setText(m_texts(CompareFiles::notComparedText()));
    if (CompareFiles::bothExist(edFile1->text(), edFile2->text()))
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
    const int half = hdResult->width() / 2 - 2;
    for (int section = 0; section < hdResult->count(); ++section)
        hdResult->resizeSection(section, qMax(1, half));
}

void Tf_comparefiles::chooseFile(QLineEdit* field)
{
    const QString chosen = m_core.prompt().openFileName(CompareFiles::openRequest(field->text(), m_core.settings));
    if (!chosen.isEmpty())
        field->setText(chosen);
}

void Tf_comparefiles::compare()
{
    if (fcomparerunning)
        return;
    fcomparerunning = true;
    m_model->clear();
    pbCompare->SetPosition(0);
    fdifferencesfound = 0;
    btCompare->setEnabled(false);
    m_cancel = false;

    const QString file1 = edFile1->text();
    const QString file2 = edFile2->text();
    auto comparison = std::make_shared<FileComparison>();
    DiffOptions options;
    options.cancel = &m_cancel;
    // Progress crosses to the window's thread as queued calls.
    options.progress = [this](int percent) {
        QMetaObject::invokeMethod(
            pbCompare, [bar = pbCompare, percent] { bar->SetPosition(percent); }, Qt::QueuedConnection);
    };
    m_worker = QThread::create(
        [comparison, file1, file2, options] { *comparison = CompareFiles::compare(file1, file2, options); });
    connect(m_worker, &QThread::finished, this, [this, comparison] { compared(comparison); });
    m_worker->start();
}

void Tf_comparefiles::compared(const std::shared_ptr<FileComparison>& comparison)
{
    m_worker->wait();
    delete m_worker;
    m_worker = nullptr;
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
    pbCompare->SetPosition(100);
    fcomparerunning = false;
    btCompare->setEnabled(true);
    lbStatus->setText(m_texts(status));
    Q_EMIT compareFinished();
}

void Tf_comparefiles::stopComparing()
{
    if (!m_worker)
        return;
    m_cancel = true;
    m_worker->wait();
    // The finished signal is still queued; deliver it now so the state is clean.
    QCoreApplication::sendPostedEvents(this);
    if (m_worker) {
        disconnect(m_worker, nullptr, this, nullptr);
        delete m_worker;
        m_worker = nullptr;
        fcomparerunning = false;
        btCompare->setEnabled(true);
    }
}

void Tf_comparefiles::done(int result)
{
    stopComparing();
    m_selectedLines->hide();
    QDialog::done(result);
}

void Tf_comparefiles::goToNextDifference()
{
    const QModelIndex current = lbResult->currentIndex();
    const int from = current.isValid() && lbResult->selectionModel()->isSelected(current) ? current.row() : -1;
    const int row = CompareFiles::nextDifference(m_model->comparison().outcome.steps, from);
    if (row < 0) {
        m_core.prompt().information(CompareFiles::noDifferenceText());
        return;
    }
    const QModelIndex index = m_model->index(row);
    lbResult->setCurrentIndex(index);
    lbResult->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    lbResult->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

void Tf_comparefiles::showSelectedLines()
{
    QModelIndexList rows = lbResult->selectionModel()->selectedIndexes();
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
