#pragma once

// The find box of the main window: not modal, it stays open while the
// person works in the tables, and every press of "Find Next" searches on
// downwards from the selected row with the text in the box. It offers no
// case, whole-word or direction choices: the search always folds case and
// goes down.

#include <QDialog>

class QLineEdit;
class QPushButton;

class Tf_find : public QDialog
{
    Q_OBJECT

public:
    explicit Tf_find(QWidget* parent = nullptr);

    QString FindText() const;
    void SetFindText(const QString& text);
    // Shows the box (or brings it forward) with its text selected.
    void Open();

Q_SIGNALS:
    void OnFind(const QString& text);

private:
    QLineEdit* m_edit;
    QPushButton* m_findNext;
};
