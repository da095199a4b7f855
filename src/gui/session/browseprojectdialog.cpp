/*
 * Turns the project files of the configured locations into a sorted list and writes the chosen one
 * into the caller's request. run() fills the list through rebuild() and blocks until the window
 * closes, while openClicked() closes it only if ProjectBrowser::pick() agrees to the selected
 * line. Header clicks change m_sortbycol, and sortList() applies it. View state is read in the
 * constructor and written in the destructor, so it spans repeated runs of one window.
 */
#include "browseprojectdialog.h"

#include "app/vellumcore.h"
#include "app/windowplacement.h"
#include "components/columnlistbox.h"
#include "components/dialogkeys.h"
#include "components/headercontrol.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

Tf_browseforproject::Tf_browseforproject(VellumCore& core, QWidget* parent)
    : QDialog(parent)
    , m_core(core)
{
    setObjectName(QStringLiteral("Tf_browseforproject"));
    setWindowTitle(QStringLiteral("Browse for Project(s)"));
    setModal(true);
    resize(760, 420);

    cbLocations = new QComboBox;
    cbLocations->setObjectName(QStringLiteral("cbLocations"));
    auto* top = new QHBoxLayout;
    top->addWidget(named(new QLabel(QStringLiteral("Location(s):")), "lbLocations"));
    top->addWidget(cbLocations, 1);

    hdProjects = new TOrb_headercontrol;
    hdProjects->setObjectName(QStringLiteral("hdProjects"));
    lbProjects = new TOrb_listbox;
    lbProjects->setObjectName(QStringLiteral("lbProjects"));
    QFont font(QStringLiteral("Verdana"));
    font.setPixelSize(13);
    lbProjects->setFont(font);
    lbProjects->SetLineColorSelected(QColor(0, 0, 128));
    TOrb_font selected = lbProjects->FontSelected();
    selected.font.setFamily(QStringLiteral("Verdana"));
    selected.font.setPixelSize(13);
    selected.color = QColor(255, 255, 0);
    lbProjects->SetFontSelected(selected);
    lbProjects->SetColumnSepColor(QColor(128, 128, 128));
    hdProjects->FollowScrollBar(lbProjects->horizontalScrollBar());

    btOpen = new QPushButton(QStringLiteral("Open"));
    btOpen->setObjectName(QStringLiteral("btOpen"));
    btCancel = new QPushButton(QStringLiteral("Cancel"));
    btCancel->setObjectName(QStringLiteral("btCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btOpen);
    buttons->addWidget(btCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->setSpacing(4);
    layout->addWidget(hdProjects);
    layout->addWidget(lbProjects, 1);
    layout->addLayout(buttons);

    KeepPlacement(*this, m_core, ProjectBrowser::settingsSection());
    const ProjectBrowser::StoredState stored = ProjectBrowser::readStoredState(m_core.windows());
    const QStringList captions = ProjectBrowser::headerCaptions();
    for (int i = 0; i < ProjectBrowser::ColumnCount; ++i)
        hdProjects->AddSection(captions.at(i), stored.widths.at(i));
    lbProjects->FormatColumns(hdProjects);
    m_sortbycol = stored.sortby;
    // As the first item of an empty box this becomes the current text, which is how the stored
    // filter reaches the first rebuild().
    cbLocations->addItem(stored.locationfilter);

    connect(hdProjects, &QHeaderView::sectionClicked, this, [this](int section) {
        m_sortbycol = section;
        sortList();
    });
    connect(hdProjects, &QHeaderView::sectionResized, this,
            [this](int section, int, int size) { lbProjects->SetColWidth(section, size); });
    connect(hdProjects, &QHeaderView::geometriesChanged, this, [this] { lbProjects->FormatColumns(hdProjects); });
    // activated comes only from a user's choice, so rebuild() can clear and refill the box without
    // triggering itself.
    connect(cbLocations, &QComboBox::activated, this, [this] { rebuild(); });
    connect(lbProjects, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        // openClicked() works from the list's own selection, so the clicked item is made current
        // first.
        lbProjects->setCurrentItem(item);
        openClicked();
    });
    connect(btOpen, &QPushButton::clicked, this, &Tf_browseforproject::openClicked);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    SetDialogKeys(*this, btOpen);
}

// The child widgets still exist here, because the QWidget base deletes them later, so their state
// can be read. m_core must outlive the window.
Tf_browseforproject::~Tf_browseforproject()
{
    ProjectBrowser::StoredState stored;
    for (int i = 0; i < hdProjects->count(); ++i)
        stored.widths << hdProjects->sectionSize(i);
    stored.sortby = m_sortbycol;
    stored.locationfilter = cbLocations->currentText();
    ProjectBrowser::writeStoredState(m_core.windows(), stored);
}

void Tf_browseforproject::run(BrowseProjectRequest& request)
{
    // The pointer is held only while the window runs. Resetting execute and filename keeps results
    // of an earlier use from surviving a cancel; the sort column is returned either way.
    m_request = &request;
    request.execute = false;
    request.filename.clear();
    rebuild();
    lbProjects->setFocus(Qt::OtherFocusReason);
    exec();
    request.sortbycol = m_sortbycol;
    m_request = nullptr;
}

void Tf_browseforproject::rebuild()
{
    // Has to be read before clear(), which empties the current text.
    const QString remembered = cbLocations->currentText();
    const QStringList items = ProjectBrowser::locationItems(m_core.settings);
    cbLocations->clear();
    cbLocations->addItems(items);
    const int index = ProjectBrowser::locationIndex(items, remembered);
    cbLocations->setCurrentIndex(index);

    lbProjects->Clear();
    // Only an index above 0 narrows by location: index 2 passes items.at(2), while 0 or -1 passes
    // an empty string.
    const QString only = index > 0 ? items.at(index) : QString();
    // Locations on a store answer over the network: the window keeps painting meanwhile.
    const QStringList lines = m_core.runLongWork([&] { return ProjectBrowser::projectLines(m_core.settings, only); });
    lbProjects->SetItems(lines);
    lbProjects->FitColumns(hdProjects,
                           {ProjectBrowser::Filename, ProjectBrowser::Revision, ProjectBrowser::Modified,
                            ProjectBrowser::By, ProjectBrowser::Locked, ProjectBrowser::Location});
    sortList();
    // The folder is cut off, so /work/a/demo.dat is searched as demo.dat. Without a project file
    // name there is nothing to preselect.
    const QString bare = QFileInfo(m_core.project.filename).fileName();
    if (!bare.isEmpty())
        lbProjects->FindText(bare, 0, true);
}

void Tf_browseforproject::sortList()
{
    // Both flags come from one test and are always opposite: Modified passes false, true and every
    // other column true, false.
    const bool byDate = m_sortbycol == ProjectBrowser::Modified;
    lbProjects->SortByColumn(m_sortbycol, !byDate, byDate);
}

void Tf_browseforproject::openClicked()
{
    if (!m_request)
        return;
    // With no selection the row is negative and pick() gets an empty line. When pick() returns
    // false the window stays open for another choice.
    const int row = lbProjects->ItemIndex();
    const QString line = row >= 0 ? lbProjects->GetItem(row) : QString();
    if (ProjectBrowser::pick(*m_request, line, m_core.prompt()))
        accept();
}
