/*
 * Builds and fills the project box at the top of the window: captions with their values on the
 * left, the banner above the description in the middle, the icon buttons on the right. The labels
 * are made once and found again by caption; showProject only replaces their texts, colours and
 * visibility. Both text sides give up their own preferred width, so fitColumns divides the room by
 * measuring the texts, after every new project and every resize. The buttons do no work themselves
 * but trigger the actions handed to the constructor.
 */
#include "projectheader.h"

#include "components/language.h"

#include "app/mainactions.h"
#include "app/mainfonts.h"
#include "components/label.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Each caption is also the key of its value in m_values and, without spaces, part of two object
// names: "Latest Revision" gives captionLatestRevision and labelLatestRevision. A caption changed
// here must change in showProject too, where a lookup that finds nothing yields a null label.
const char* const kCaptions[] = {"Name", "Latest Revision", "Last Updated", "Last Release", "Location"};

// A header value: the whole text stays the label's text, but a value wider
// than the header is drawn cut with an ellipsis (the tooltip has it all).
class ValueLabel : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        const QRect area = contentsRect();
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
    }
};

// The banner: drawn in its font where there is room, in a smaller one where
// the window is narrow, never cut.
class BannerLabel : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QRect area = contentsRect();
        QFont shown = font();
        // Shrinks a copy, so the label's own font stays the starting point of each paint and the
        // banner grows back when the window widens. From 17 points at most 22 steps of half a
        // point are taken, ending at 6.
        while (shown.pointSizeF() > 6 && QFontMetrics(shown).horizontalAdvance(text()) > area.width())
            shown.setPointSizeF(shown.pointSizeF() - 0.5);
        painter.setFont(shown);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(area, int(alignment()), text());
    }
};

} // namespace

ProjectHeader::ProjectHeader(const MainActions& actions, QWidget* parent)
    : QGroupBox(QStringLiteral("Project"), parent)
{
    setObjectName(QStringLiteral("groupProject"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 4, 6, 6);
    m_row = row;

    auto* facts = new QGridLayout;
    // fitColumns adds this gap as a plain 12 when it works out the width of the facts; the two
    // must stay equal.
    facts->setHorizontalSpacing(12);
    facts->setVerticalSpacing(3);
    QFont valueFont = VerdanaFont(font());
    valueFont.setBold(true);
    int line = 0;
    for (const char* caption : kCaptions) {
        const QString text = QString::fromLatin1(caption);
        auto* name = new QLabel(text, this);
        name->setObjectName(QStringLiteral("caption") + QString(text).remove(u' '));
        auto* value = new ValueLabel(this);
        value->setObjectName(QStringLiteral("label") + QString(text).remove(u' '));
        TOrb_Language::SetTranslated(value, false);
        value->setFont(valueFont);
        value->setTextFormat(Qt::PlainText);
        value->setMinimumWidth(120);
        // With its preferred width ignored, a long path cannot push the window wider; the minimum
        // of 120 pixels still holds.
        value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        facts->addWidget(name, line, 0);
        facts->addWidget(value, line, 1);
        m_values.insert(text, value);
        ++line;
    }
    facts->setColumnStretch(1, 1);
    row->addLayout(facts, 3);

    auto* right = new QVBoxLayout;
    right->setSpacing(2);
    auto* banner = new BannerLabel(QStringLiteral("REVISION MANAGEMENT"), this);
    banner->setObjectName(QStringLiteral("labelBanner"));
    QFont bannerFont = VerdanaFont(font());
    bannerFont.setPointSize(17);
    bannerFont.setBold(true);
    bannerFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    banner->setFont(bannerFont);
    banner->setAlignment(Qt::AlignCenter);
    QPalette bannerPalette = banner->palette();
    bannerPalette.setColor(QPalette::WindowText, QColor(176, 188, 208));
    banner->setPalette(bannerPalette);
    banner->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_description = new TOrb_label(this);
    m_description->setObjectName(QStringLiteral("labelDescription"));
    TOrb_Language::SetTranslated(m_description, false);
    m_description->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_description->setWordWrap(true);
    // Keeps a description that happens to contain tags from being rendered as rich text.
    m_description->setTextFormat(Qt::PlainText);
    m_description->SetColorMouse(Qt::blue);
    m_description->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    m_noProject = new QLabel(QStringLiteral("No project is open. Create one with File > New Project, or open one "
                                            "with File > Open Project (Ctrl+O)."),
                             this);
    m_noProject->setObjectName(QStringLiteral("labelNoProject"));
    m_noProject->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_noProject->setWordWrap(true);
    m_noProject->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    right->addWidget(banner);
    right->addWidget(m_description, 1);
    right->addWidget(m_noProject, 1);
    // The fixed words of the values the core composes.
    m_texts.add("textNoRevisions", QStringLiteral("No revisions"))
        .add("textNoReleases", QStringLiteral("No releases"))
        .add("textUpdatedBy", QStringLiteral("%1 by %2"))
        .add("textDistributed", QStringLiteral("%1, distributed %2"))
        .add("textVersionDistributed", QStringLiteral("%1, %2 distributed %3"))
        .add("textTrayOpen", QStringLiteral("Vellum\nOpen: %1"))
        .add("textTrayNoProject", QStringLiteral("Vellum\nNo project open."));
    row->addLayout(right, 2);

    auto* icons = new QVBoxLayout;
    icons->setSpacing(2);
    auto icon = [this, &actions, icons](const char* name, const char* picture, const char* hint, MainAction id) {
        auto* button = new QToolButton(this);
        button->setObjectName(QLatin1String(name));
        button->setIcon(QIcon(QLatin1String(picture)));
        button->setIconSize(QSize(24, 24));
        button->setAutoRaise(true);
        button->setToolTip(QLatin1String(hint));
        QAction* action = actions[id];
        // The action is the connection's context, so the connection goes with it and the captured
        // pointer is not used afterwards. The button is not greyed along with the action, hence
        // the check at the click.
        connect(button, &QToolButton::clicked, action, [action] {
            if (action->isEnabled())
                action->trigger();
        });
        icons->addWidget(button);
        return button;
    };
    m_infoButton = icon("buttonProjectInfo", ":/pictures/info.png", "Open project information view",
                        MainAction::ProjectInformation);
    m_fileListButton =
        icon("buttonFileList", ":/pictures/filelist.png", "View selected revision file(s) list", MainAction::ViewFiles);
    m_extractButton =
        icon("buttonExtract", ":/pictures/extract.png", "Extract Selected Revision To..", MainAction::ExtractTo);
    icons->addStretch();
    row->addLayout(icons);
    // The height is settled once, from the layout as built here, so a long description loaded
    // later cannot make the header taller.
    setFixedHeight(sizeHint().height() + 6);
}

void ProjectHeader::showProject(const MainViewHeader& header)
{
    m_values.value(QStringLiteral("Name"))->setText(header.name);
    m_description->setText(header.description);
    // The description and the hint for an empty window share one place in the layout, so exactly
    // one of them is to be visible.
    m_description->setVisible(header.projectOpen);
    m_noProject->setVisible(!header.projectOpen);
    QLabel* location = m_values.value(QStringLiteral("Location"));
    location->setText(header.location);
    location->setToolTip(header.location);
    QPalette pal = location->palette();
    pal.setColor(QPalette::WindowText, header.locationIsUsers ? QColor(0, 128, 0) : QColor(0, 0, 0));
    location->setPalette(pal);
    // A real revision name is shown untouched; only without revisions does the field go through
    // m_texts, which holds the fixed words.
    m_values.value(QStringLiteral("Latest Revision"))
        ->setText(header.hasRevisions ? header.latestRevision : m_texts(header.latestRevision));
    m_values.value(QStringLiteral("Last Updated"))->setText(m_texts.value(header.lastUpdated));
    QLabel* release = m_values.value(QStringLiteral("Last Release"));
    const QString lastRelease = m_texts.value(header.lastRelease);
    release->setText(lastRelease);
    release->setToolTip(lastRelease);
    m_infoButton->setVisible(header.hasRevisions);
    // Comes last because it measures the value texts set above.
    fitColumns();
}

void ProjectHeader::resizeEvent(QResizeEvent* event)
{
    QGroupBox::resizeEvent(event);
    fitColumns();
}

// Turns measured text widths into the stretch factors of the two text sides. With a room of 600,
// captions of 90 and values of 300, the facts get 90 + 12 + 300 = 402 and the right side 198.
// Values of 500 would need 602, so the facts stop at 600 - 170 = 430 and the longest value is
// drawn with an ellipsis.
void ProjectHeader::fitColumns()
{
    // Both sides have no size of their own (Ignored), so the stretch factors
    // are their widths: the values first, since they are what the header is
    // for; the banner shrinks its font and the description wraps.
    constexpr int kRightMinimum = 170;
    int values = 0;
    for (const QLabel* value : std::as_const(m_values))
        values = std::max(values, value->fontMetrics().horizontalAdvance(value->text()) + 4);
    int captions = 0;
    for (const QLabel* caption : findChildren<QLabel*>(QRegularExpression(QStringLiteral("^caption"))))
        captions = std::max(captions, caption->sizeHint().width());
    const QMargins margins = m_row->contentsMargins();
    // The button's size hint counts even while the button is hidden, so the columns do not shift
    // when a project has no revisions.
    const int icons = m_infoButton->sizeHint().width() + m_row->spacing();
    const int room = width() - margins.left() - margins.right() - icons - 2 * m_row->spacing();
    // The inner maximum keeps the upper bound from falling below 1, as clamp needs ordered bounds:
    // a room of 100 gives the facts 1 and the right side 99.
    const int facts = std::clamp(captions + 12 + values, 1, std::max(1, room - kRightMinimum));
    m_row->setStretch(0, facts);
    m_row->setStretch(1, std::max(1, room - facts));
}

void ProjectHeader::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Accepting ends the event here, so the parent does not get the same double click as well.
    event->accept();
    Q_EMIT doubleClicked();
}
