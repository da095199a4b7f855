#pragma once

// A free-standing header strip (captions and widths) placed above a list or
// table, whose section widths the list and the grid take over through
// their FormatColumns.

#include <QHeaderView>

class QScrollBar;
class QStandardItemModel;

class TOrb_headercontrol : public QHeaderView
{
    Q_OBJECT
    // The section captions as one caret list ("Date^Revision^"), so a
    // language file can replace them all.
    Q_PROPERTY(QString Text READ Text WRITE SetText)

public:
    explicit TOrb_headercontrol(QWidget* parent = nullptr);

    void AddSection(const QString& caption, int width);
    void ClearSections();
    int SectionCount() const { return count(); }
    QString SectionText(int index) const;
    QString Text() const;
    // Renames the sections in order; extra captions are ignored, missing ones keep theirs.
    void SetText(const QString& captions);
    int SectionWidth(int index) const { return sectionSize(index); }
    void SetSectionWidth(int index, int width) { resizeSection(index, width); }
    // Keeps the strip in step with the horizontal scrolling of the view below.
    void FollowScrollBar(QScrollBar* bar);
    // Widens a section that is narrower than its caption or the widest of
    // `texts` drawn in `cellFont` (up to `limit` pixels); a wider section
    // the person chose stays as it is.
    void WidenToFit(int index, const QFont& cellFont, const QStringList& texts, int limit = 400);

    // As tall as its captions; a scroll area's minimum would make a strip in a layout far too tall.
    QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }

private:
    QStandardItemModel* m_model;
};
