/*
 * Asks for a search text and hands it on through a signal; the searching is left to whoever is
 * connected. A press of the button leaves the box open, so the same text can be searched for
 * again. The button is enabled only while the field has text.
 */
#include "finddialog.h"

#include "app/windowplacement.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

Tf_find::Tf_find(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("f_find"));
    setWindowTitle(QStringLiteral("Find"));
    setModal(false);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* label = named(new QLabel(QStringLiteral("Find what:"), this), "labelFindWhat");
    m_edit = named(new QLineEdit(this), "editFindWhat");
    m_edit->setMinimumWidth(220);
    label->setBuddy(m_edit);
    m_findNext = named(new QPushButton(QStringLiteral("Find Next"), this), "buttonFindNext");
    m_findNext->setDefault(true);
    // The field starts empty and textChanged has not fired yet, so the first state is set by hand.
    m_findNext->setEnabled(false);
    auto* cancel = named(new QPushButton(QStringLiteral("Cancel"), this), "buttonCancel");

    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(m_edit, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_findNext);
    buttons->addWidget(cancel);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(row, 1);
    layout->addLayout(buttons);
    layout->setAlignment(row, Qt::AlignTop);

    connect(m_edit, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_findNext->setEnabled(!text.isEmpty()); });
    connect(m_findNext, &QPushButton::clicked, this, [this]() { Q_EMIT OnFind(m_edit->text()); });
    // Rejecting only hides the box, so its text is still there at the next Open.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    setFixedHeight(sizeHint().height());
}

QString Tf_find::FindText() const
{
    return m_edit->text();
}

void Tf_find::SetFindText(const QString& text)
{
    m_edit->setText(text);
}

void Tf_find::Open()
{
    show();
    raise();
    activateWindow();
    m_edit->setFocus();
    // With the text selected, typing replaces the last search, while Enter repeats it through the
    // default button.
    m_edit->selectAll();
}
