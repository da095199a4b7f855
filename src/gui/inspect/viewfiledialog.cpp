/*
 * Shows one file as plain text in an edit box and saves it under another name. run() loads the
 * file and keeps its name, format and binary flag; saveFileAs() passes these on together with the
 * text then in the box.
 */
#include "viewfiledialog.h"

#include "app/vellumcore.h"
#include "app/windowplacement.h"
#include "components/dialogkeys.h"
#include "components/richedit.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kSection = QStringLiteral("viewfile");

} // namespace

TF_ViewFile::TF_ViewFile(VellumCore& core, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
    , m_core(core)
{
    setObjectName(QStringLiteral("TF_ViewFile"));
    setWindowTitle(QStringLiteral("View File"));
    setModal(true);
    resize(720, 520);

    reText = named(new TOrb_richedit, "reText");
    // Pasted text loses its formatting, as only plain lines are saved.
    reText->setAcceptRichText(false);
    reText->setLineWrapMode(QTextEdit::NoWrap);
    reText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    reText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    reText->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    btSaveFileAs = named(new QPushButton(QStringLiteral("Save File As..")), "btSaveFileAs");
    btClose = named(new QPushButton(QStringLiteral("Close")), "btClose");
    for (QPushButton* button : {btSaveFileAs, btClose}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btSaveFileAs);
    buttons->addWidget(btClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(reText, 1);
    layout->addLayout(buttons);

    KeepPlacement(*this, m_core, kSection);

    connect(btSaveFileAs, &QPushButton::clicked, this, &TF_ViewFile::saveFileAs);
    connect(btClose, &QPushButton::clicked, this, &QDialog::accept);
    SetDialogKeys(*this, btClose);
}

void TF_ViewFile::run(ViewFileRequest& request)
{
    m_filename = request.filename;
    reText->clear();
    const FileViewer::Content content = FileViewer::load(m_filename);
    m_format = content.text.format;
    m_binary = content.binary;
    // A binary file appears as a hexadecimal view, where edits would have no meaning for the file.
    reText->setReadOnly(m_binary);
    reText->setPlainText(content.text.lines.join(QLatin1Char('\n')));
    // From here on isModified() stands for edits made by the person, which saveFileAs() depends
    // on.
    reText->document()->setModified(false);
    reText->moveCursor(QTextCursor::Start);
    exec();
    request.execute = true;
}

// Centres the window at each showing, whatever position it had before. A 720 by 520 window over a
// main window of 1000 by 800 at the origin is moved to 140, 140.
void TF_ViewFile::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (QWidget* main = parentWidget() ? parentWidget()->window() : nullptr) {
        QRect place = geometry();
        place.moveCenter(main->geometry().center());
        move(place.topLeft());
    }
}

QStringList TF_ViewFile::lines() const
{
    // Undoes the join in run(). Text ending in a line break yields an empty last line, and an
    // empty box yields one empty line.
    return reText->toPlainText().split(QLatin1Char('\n'));
}

void TF_ViewFile::saveFileAs()
{
    TextFileLines text;
    text.lines = lines();
    text.format = m_format;
    // A binary file is copied as it is; its hexadecimal view is not the file.
    FileViewer::saveAs(m_core, m_filename, text, !m_binary && reText->document()->isModified());
}
