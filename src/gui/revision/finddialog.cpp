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
    fEdit = named(new QLineEdit(this), "editFindWhat");
    fEdit->setMinimumWidth(220);
    label->setBuddy(fEdit);
    fFindNext = named(new QPushButton(QStringLiteral("Find Next"), this), "buttonFindNext");
    fFindNext->setDefault(true);
    fFindNext->setEnabled(false);
    auto* cancel = named(new QPushButton(QStringLiteral("Cancel"), this), "buttonCancel");

    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(fEdit, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(fFindNext);
    buttons->addWidget(cancel);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(row, 1);
    layout->addLayout(buttons);
    layout->setAlignment(row, Qt::AlignTop);

    connect(fEdit, &QLineEdit::textChanged, this,
            [this](const QString& text) { fFindNext->setEnabled(!text.isEmpty()); });
    connect(fFindNext, &QPushButton::clicked, this, [this]() { Q_EMIT OnFind(fEdit->text()); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    setFixedHeight(sizeHint().height());
}

QString Tf_find::FindText() const
{
    return fEdit->text();
}

void Tf_find::SetFindText(const QString& text)
{
    fEdit->setText(text);
}

void Tf_find::Open()
{
    show();
    raise();
    activateWindow();
    fEdit->setFocus();
    fEdit->selectAll();
}
