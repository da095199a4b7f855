/*
 * Shows the conflicts of one request as text and returns which side to keep. The two keep buttons
 * store their side in m_choice and accept, while Cancel only rejects. run() fills the controls,
 * waits for the answer and copies it into the request, so one window can serve many requests.
 */
#include "mergeconflictdialog.h"

#include "app/windowplacement.h"
#include "components/dialogkeys.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

Tf_mergeconflict::Tf_mergeconflict(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("Tf_mergeconflict"));
    setWindowTitle(QStringLiteral("Conflicting Changes"));
    m_texts.add("textIntro",
                QStringLiteral("%1 saved \"%2\" after you opened it and changed the same values as "
                               "you. Everything else both of you changed is kept. Which values do you "
                               "want to keep here?"));
    auto* layout = new QVBoxLayout(this);
    lbIntro = named(new QLabel, "lbIntro");
    lbIntro->setWordWrap(true);
    TOrb_Language::SetTranslated(lbIntro, false);
    layout->addWidget(lbIntro);
    mmConflicts = named(new QPlainTextEdit, "mmConflicts");
    mmConflicts->setReadOnly(true);
    // Long descriptions scroll sideways instead of wrapping, so each conflict stays recognizable
    // as an entry of its own.
    mmConflicts->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(mmConflicts);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btKeepMine = named(new QPushButton(QStringLiteral("Keep &Mine")), "btKeepMine");
    btKeepTheirs = named(new QPushButton(QStringLiteral("Keep &Theirs")), "btKeepTheirs");
    btCancel = named(new QPushButton(QStringLiteral("Cancel")), "btCancel");
    buttons->addWidget(btKeepMine);
    buttons->addWidget(btKeepTheirs);
    buttons->addWidget(btCancel);
    layout->addLayout(buttons);
    connect(btKeepMine, &QPushButton::clicked, this, [this] {
        m_choice = MergeKeep::Mine;
        accept();
    });
    connect(btKeepTheirs, &QPushButton::clicked, this, [this] {
        m_choice = MergeKeep::Theirs;
        accept();
    });
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(560, 300);
    // Enter keeps what the other user saved: nothing of theirs is lost by a reflex.
    SetDialogKeys(*this, btKeepTheirs);
}

void Tf_mergeconflict::run(MergeConflictRequest& request)
{
    // The two-argument arg() fills both places in one pass, so a user name that contains "%2" is
    // not replaced by the file name.
    lbIntro->setText(m_texts.text("textIntro").arg(request.otherUser, request.fileName));
    QStringList lines;
    for (const MergeConflict& c : request.conflicts)
        lines << c.describe();
    mmConflicts->setPlainText(lines.join(u'\n'));
    // Clears the answer of the previous run: after "Keep Mine" once, a later Cancel would
    // otherwise still report Mine. keep is written on Cancel too, so it counts only when execute
    // is true.
    m_choice = MergeKeep::Theirs;
    request.execute = exec() == QDialog::Accepted;
    request.keep = m_choice;
}
