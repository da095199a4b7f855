#pragma once

// The find box of the main window: not modal, it stays open while the
// person works in the tables, and every press of "Find Next" searches on
// downwards from the selected row with the text in the box. It offers no
// case, whole-word or direction choices: the search always folds case and
// goes down. It opens beside the table, never over the rows it finds, until
// the person moves it (its place and its text are kept), tells in its own
// line when nothing more was found, and Escape closes it.

#include <QDialog>
#include <QPointer>

class QLabel;
class QLineEdit;
class QPushButton;
class QShortcut;
class VellumCore;

class Tf_find : public QDialog
{
    Q_OBJECT

public:
    explicit Tf_find(VellumCore& core, QWidget* parent = nullptr);
    ~Tf_find() override;

    QString FindText() const;
    void SetFindText(const QString& text);
    // The widget whose rows the box must not hide (the main window's
    // tables); Escape there closes the box as well.
    void SetTable(QWidget* table);
    // Shows the box (or brings it forward) with its text selected.
    void Open();
    // What the last search could not find, in the box's own line; empty
    // after a search that found a row.
    void ShowResult(const QString& notFound);
    QString Result() const;

    // Where a box of `size` (its frame) goes the first time: right of the
    // window when the screen has room there, else left of it, else below
    // the table (over the log), else above it.
    static QPoint PlaceBeside(const QRect& window, const QRect& table, const QSize& size, const QRect& screen);

Q_SIGNALS:
    void OnFind(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    VellumCore& m_core;
    QPointer<QWidget> m_table;
    QLineEdit* m_edit;
    QPushButton* m_findNext;
    QLabel* m_message;
    QShortcut* m_escapeInTable = nullptr;
    bool m_placed = false;
};
