#pragma once

// The "Project" group at the top of the main window: the five facts of the
// open project, the decorative banner, the description and the three icons
// that run project information, the file list and extraction.

#include "app/mainview.h"
#include "components/language.h"

#include <QGroupBox>
#include <QHash>

class MainActions;
class QHBoxLayout;
class QLabel;
class QToolButton;
class TOrb_label;

class ProjectHeader : public QGroupBox
{
    Q_OBJECT

public:
    ProjectHeader(const MainActions& actions, QWidget* parent = nullptr);

    // Shows the facts, the description and the location's colour.
    void showProject(const MainViewHeader& header);

    // The value beside one of the captions "Name", "Latest Revision",
    // "Last Updated", "Last Release", "Location".
    QLabel* valueLabel(const QString& caption) const { return m_values.value(caption); }
    TOrb_label* descriptionLabel() const { return m_description; }
    // With no project open: how to create or open one.
    QLabel* noProjectLabel() const { return m_noProject; }
    // The tray's hint for the header, in the language shown.
    QString trayHint(const MainViewHeader& header) const { return m_texts.value(header.trayHint); }
    QToolButton* infoButton() const { return m_infoButton; }
    QToolButton* fileListButton() const { return m_fileListButton; }
    QToolButton* extractButton() const { return m_extractButton; }

Q_SIGNALS:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The values take the width their texts need, the banner and the
    // description what is left (down to a minimum of their own).
    void fitColumns();

    QHash<QString, QLabel*> m_values;
    QHBoxLayout* m_row = nullptr;
    TOrb_label* m_description = nullptr;
    QLabel* m_noProject = nullptr;
    TOrb_texts m_texts{this};
    QToolButton* m_infoButton = nullptr;
    QToolButton* m_fileListButton = nullptr;
    QToolButton* m_extractButton = nullptr;
};
