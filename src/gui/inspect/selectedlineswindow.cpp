/*
 * Shows two groups of lines in two read-only boxes, one above the other. The window is reused: a
 * call to showLines replaces both texts and brings the window forward without blocking the caller.
 * A resize divides the height evenly again, replacing any split the user had dragged.
 */
#include "selectedlineswindow.h"

#include "app/vellumcore.h"
#include "app/windowplacement.h"
#include "components/memo.h"

#include <QFontDatabase>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

const QString kSection = QStringLiteral("selectedlines");

} // namespace

Tf_selectedlines::Tf_selectedlines(VellumCore& core, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("Tf_selectedlines"));
    setWindowTitle(QStringLiteral("Selected Lines"));
    resize(640, 360);

    meFirst = named(new TOrb_memo, "meFirst");
    meSecond = named(new TOrb_memo, "meSecond");
    for (TOrb_memo* memo : {meFirst, meSecond}) {
        memo->setReadOnly(true);
        memo->setLineWrapMode(QPlainTextEdit::NoWrap);
        memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    }
    m_splitter = named(new QSplitter(Qt::Vertical), "spLines");
    m_splitter->addWidget(meFirst);
    m_splitter->addWidget(meSecond);
    // Otherwise a box could be dragged shut and its lines would seem to be missing.
    m_splitter->setChildrenCollapsible(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_splitter);

    KeepPlacement(*this, core, kSection);
}

void Tf_selectedlines::showLines(const QStringList& first, const QStringList& second)
{
    meFirst->SetLines(first);
    meSecond->SetLines(second);
    show();
    raise();
    activateWindow();
}

void Tf_selectedlines::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The lower box keeps half the height, less half the splitter's handle.
    const int half = (m_splitter->height() - m_splitter->handleWidth()) / 2;
    // An odd pixel goes to the upper box: a height of 306 and a handle of 5 give half = 150, and
    // 151 above.
    m_splitter->setSizes({m_splitter->height() - m_splitter->handleWidth() - half, half});
}
