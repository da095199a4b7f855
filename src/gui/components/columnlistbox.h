#pragma once

// The list the dialogs use wherever a line shows several values: each item
// is one text whose values are separated by ColumnSeparator ("a||b||"),
// painted in columns whose widths usually come from a header above it.
// Items starting with DisableString are painted in FontDisabled with the
// marker hidden. Column access, sorting, find, name=value access and an
// HTML export work on the item texts.

#include "components/orbfont.h"

#include <QListWidget>
#include <QMap>
#include <QPixmap>
#include <QVector>

#include <initializer_list>

class QHeaderView;
class TOrb_headercontrol;

class TOrb_listbox : public QListWidget
{
    Q_OBJECT
    Q_PROPERTY(QString ColumnSeparator READ ColumnSeparator WRITE SetColumnSeparator)
    Q_PROPERTY(QString DisableString READ DisableString WRITE SetDisableString)
    Q_PROPERTY(QString HideEndAfterString READ HideEndAfterString WRITE SetHideEndAfterString)
    Q_PROPERTY(QString HideBeginToString READ HideBeginToString WRITE SetHideBeginToString)
    Q_PROPERTY(int Columns READ Columns WRITE SetColumns)
    Q_PROPERTY(int ColumnDefaultWidth READ ColumnDefaultWidth WRITE SetColumnDefaultWidth)
    Q_PROPERTY(QColor ColumnSepColor READ ColumnSepColor WRITE SetColumnSepColor)
    Q_PROPERTY(bool LineColoring READ LineColoring WRITE SetLineColoring)
    Q_PROPERTY(QColor LineColorEven READ LineColorEven WRITE SetLineColorEven)
    Q_PROPERTY(QColor LineColorOdd READ LineColorOdd WRITE SetLineColorOdd)
    Q_PROPERTY(QColor LineColorSelected READ LineColorSelected WRITE SetLineColorSelected)
    Q_PROPERTY(QColor MouseOverColor READ MouseOverColor WRITE SetMouseOverColor)
    Q_PROPERTY(bool MouseIsOver READ MouseIsOver WRITE SetMouseIsOver)
    Q_PROPERTY(bool ShowLinesAsHint READ ShowLinesAsHint WRITE SetShowLinesAsHint)
    Q_PROPERTY(bool MouseMoveIndex READ MouseMoveIndex WRITE SetMouseMoveIndex)
    Q_PROPERTY(bool Checklist READ Checklist WRITE SetChecklist)
    Q_PROPERTY(bool CheckOnClick READ CheckOnClick WRITE SetCheckOnClick)
    Q_PROPERTY(bool ProgressExists READ ProgressExists WRITE SetProgressExists)
    Q_PROPERTY(QColor ProgressColor READ ProgressColor WRITE SetProgressColor)
    Q_PROPERTY(QPixmap Picture READ Picture WRITE SetPicture)
    Q_PROPERTY(int VisibleLinesCount READ VisibleLinesCount)
    Q_PROPERTY(int ItemHeight READ ItemHeight WRITE SetItemHeight)
    Q_PROPERTY(int ItemIndex READ ItemIndex WRITE SetItemIndex)
    Q_PROPERTY(QString Version READ Version STORED false CONSTANT)

public:
    explicit TOrb_listbox(QWidget* parent = nullptr);
    ~TOrb_listbox() override;

    // Items.
    int Count() const { return count(); }
    QStringList Items() const;
    void SetItems(const QStringList& items);
    void AddItem(const QString& text);
    void InsertItem(int index, const QString& text);
    void SetItem(int index, const QString& text);
    void DeleteItem(int index);
    // Removes the items only: the find position, progress entries and check
    // states stay (check states follow the item count at the next access).
    void Clear();
    // The selected line of a single-selection list (-1 for none), the
    // current line of a multi-selection one.
    int ItemIndex() const;
    void SetItemIndex(int index);

    // Properties.
    QString ColumnSeparator() const { return m_columnSeparator; }
    void SetColumnSeparator(const QString& value);
    QString DisableString() const { return m_disableString; }
    void SetDisableString(const QString& value);
    QString HideEndAfterString() const { return m_hideEndAfterString; }
    void SetHideEndAfterString(const QString& value);
    QString HideBeginToString() const { return m_hideBeginToString; }
    void SetHideBeginToString(const QString& value);
    int ColumnDefaultWidth() const { return m_columnDefaultWidth; }
    void SetColumnDefaultWidth(int value);
    QColor ColumnSepColor() const { return m_columnSepColor; }
    void SetColumnSepColor(const QColor& value);
    bool LineColoring() const { return m_lineColoring; }
    void SetLineColoring(bool value);
    QColor LineColorEven() const { return m_lineColorEven; }
    void SetLineColorEven(const QColor& value);
    QColor LineColorOdd() const { return m_lineColorOdd; }
    void SetLineColorOdd(const QColor& value);
    QColor LineColorSelected() const { return m_lineColorSelected; }
    void SetLineColorSelected(const QColor& value);
    TOrb_font FontSelected() const { return m_fontSelected; }
    void SetFontSelected(const TOrb_font& value);
    TOrb_font FontDisabled() const { return m_fontDisabled; }
    void SetFontDisabled(const TOrb_font& value);
    TOrb_font FontMouseOver() const { return m_fontMouseOver; }
    void SetFontMouseOver(const TOrb_font& value);
    QColor MouseOverColor() const { return m_mouseOverColor; }
    void SetMouseOverColor(const QColor& value) { m_mouseOverColor = value; }
    bool MouseIsOver() const { return m_mouseIsOver; }
    void SetMouseIsOver(bool value) { m_mouseIsOver = value; }
    bool ShowLinesAsHint() const { return m_showLinesAsHint; }
    void SetShowLinesAsHint(bool value) { m_showLinesAsHint = value; }
    bool MouseMoveIndex() const { return m_mouseMoveIndex; }
    void SetMouseMoveIndex(bool value) { m_mouseMoveIndex = value; }
    bool Checklist() const { return m_checklist; }
    void SetChecklist(bool value);
    bool CheckOnClick() const { return m_checkOnClick; }
    void SetCheckOnClick(bool value) { m_checkOnClick = value; }
    bool ProgressExists() const { return m_progressExists; }
    void SetProgressExists(bool value);
    QColor ProgressColor() const { return m_progressColor; }
    void SetProgressColor(const QColor& value);
    QPixmap Picture() const { return m_picture; }
    void SetPicture(const QPixmap& value);
    int VisibleLinesCount() const { return m_visibleLinesCount; }
    // Fixed height of every line; follows the fonts until set explicitly.
    int ItemHeight() const;
    void SetItemHeight(int value);
    // Tab stop distance in pixels; 0 keeps the font's default.
    int TabWidth() const { return m_tabWidth; }
    QString Version() const;
    // The list's own text colour (the "font colour" of unselected lines).
    QColor FontColor() const;

    // Column access.
    QString GetColValue(int index, int column) const;
    bool SetColValue(int index, int column, const QString& value);
    bool SetColValue(int index, int column, int value);
    bool SetColValue(int index, int column, qint64 value);
    bool SetColValue(int index, int column, double value);
    int CountColumns(int row) const;
    int Columns() const;
    void SetColumns(int value);
    void FormatColumns(const QHeaderView* hdr);
    // Widens the header sections of `columns` to the widest text the lines
    // hold there, measured in the list's font and in the selected line's
    // font, so that no line is cut when it is selected.
    void FitColumns(TOrb_headercontrol* hdr, std::initializer_list<int> columns) const;
    bool SetColWidth(int column, int width);
    int GetColWidth(int column) const;
    // A configured column whose values may be longer than it: drawn with an
    // ellipsis where `mode` puts it (Qt::ElideNone: cut at the edge, the
    // default). Lines then scroll no further than the columns reach.
    void SetColumnElide(int column, Qt::TextElideMode mode);
    void RefreshWidths(int AExtraSpace);

    // Sorting and order. Progress entries and check states move with their items.
    void SortByColumn(int col, bool ascending, bool AsDatetimeString);
    void QuickSort(int First, int Last);
    bool MoveItemUp(int pos);
    bool MoveItemDown(int pos);

    // Find: case-sensitive substring of the whole item text.
    int FindText(const QString& TextToFind, int AStartFromIndex, bool AChangeIndex);
    int FindNext(const QString& TextToFind, bool AChangeIndex);
    int FindPrev(const QString& TextToFind, bool AChangeIndex);

    // Items, names and values ("name=value").
    QString GetItem(int index) const;
    int GetItemAsInt(int index) const;
    qint64 GetItemAsInt64(int AIndex) const;
    double GetItemAsFloat(int index) const;
    QString GetName(int index) const;
    int GetNameIndex(const QString& Aname) const;
    int GetNameAsInt(int index) const;
    int GetNameAsInt64(int AIndex) const;
    double GetNameAsFloat(int index) const;
    QString GetValue(int AIndex) const;
    QString GetValue(const QString& AName) const;
    int GetValueAsInt(int index) const;
    int GetValueAsInt(const QString& Aname) const;
    qint64 GetValueAsInt64(int AIndex) const;
    qint64 GetValueAsInt64(const QString& Aname) const;
    double GetValueAsFloat(int index) const;
    double GetValueAsFloat(const QString& Aname) const;
    int GetValueIndex(const QString& value) const;
    int GetValueIndex(qint64 value) const;
    int GetValueIndex(double value) const;
    void GetSelected(QStringList& List) const;
    bool IsDisabled(int ARowIndex) const;

    // Per-item progress (percent) and hidden check states.
    void SetProgress(int item, double position);
    double GetProgress(int item) const;
    void DeleteProgress(int item);
    bool Checked(int AIndex) const;
    void Checked(int AIndex, bool ABoolean);

    // HTML export.
    bool ExportHtmlText(QString& s, const QStringList& Labels, const QString& AHeaderFont, const QString& AHeaderBack,
                        const QString& ATableFont, const QString& ATableBack) const;
    bool ExportHtmlText(QString& s) const;

    // Used by the painting delegate.
    int FindPosition() const { return m_findPosition; }
    void paintItem(QPainter* painter, const QRect& rect, int index, bool selected);
    int itemTextWidth(int index) const;

Q_SIGNALS:
    void OnMouseEnter();
    void OnMouseLeave();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Property setters: a changed value repaints the list.
    template <typename T>
    void assignAndRepaint(T& field, const T& value)
    {
        if (value != field) {
            field = value;
            repaintList();
        }
    }
    bool validIndex(int index) const { return index >= 0 && index < count(); }
    QString valueText(int index) const;
    void exchangeSideEntries(int a, int b);
    void applyOrder(const QVector<int>& order);
    void syncChecks() const;
    void repaintList();
    int configuredColumns() const { return int(m_columnWidths.size()); }

    QString m_columnSeparator;
    QString m_disableString;
    QString m_hideEndAfterString;
    QString m_hideBeginToString;
    QVector<int> m_columnWidths;
    QMap<int, Qt::TextElideMode> m_columnElide;
    int m_columnDefaultWidth = 92;
    QColor m_columnSepColor;
    bool m_lineColoring = true;
    QColor m_lineColorEven;
    QColor m_lineColorOdd;
    QColor m_lineColorSelected;
    TOrb_font m_fontSelected;
    TOrb_font m_fontDisabled;
    TOrb_font m_fontMouseOver;
    QColor m_mouseOverColor;
    bool m_mouseIsOver = false;
    bool m_showLinesAsHint = false;
    bool m_mouseMoveIndex = false;
    bool m_checklist = false;
    bool m_checkOnClick = false;
    bool m_progressExists = false;
    QColor m_progressColor;
    QPixmap m_picture;
    int m_visibleLinesCount = 0;
    int m_itemHeight = 0;
    int m_tabWidth = 0;
    int m_findPosition = -1;
    QMap<int, double> m_progress;
    mutable QVector<bool> m_checks;
};
