#pragma once

// The table of the revisions and releases: a grid of texts whose rows grow
// to their tallest (multi-line, word-wrapped) cell, with colours for the
// focused, selected and fixed cells, columns taken from a header strip,
// sorting by a column and an HTML export.
//
// Row heights are measured lazily: only rows that are about to be painted
// and whose texts, column widths or font changed since their last
// measurement. A table of ten thousand rows therefore costs a screenful of
// measurements per refresh, not ten thousand. The view scrolls per row, so
// rows not measured yet do not distort the scroll range.

#include <QBitArray>
#include <QTableView>

class QHeaderView;
class TOrb_stringgridmodel;

class TOrb_stringgrid : public QTableView
{
    Q_OBJECT
    Q_PROPERTY(bool MultilineCells READ MultilineCells WRITE SetMultilineCells)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)
    Q_PROPERTY(QColor FontFixed READ FontFixed WRITE SetFontFixed)
    Q_PROPERTY(QColor FontFocused READ FontFocused WRITE SetFontFocused)
    Q_PROPERTY(QColor FontSelected READ FontSelected WRITE SetFontSelected)
    Q_PROPERTY(QColor ColorFocused READ ColorFocused WRITE SetColorFocused)
    Q_PROPERTY(QColor ColorSelected READ ColorSelected WRITE SetColorSelected)
    Q_PROPERTY(int SelectedRow READ SelectedRow)
    Q_PROPERTY(int SelectedCol READ SelectedCol)
    Q_PROPERTY(int MouseRow READ MouseRow)
    Q_PROPERTY(int MouseCol READ MouseCol)
    Q_PROPERTY(int ColCount READ ColCount WRITE SetColCount)
    Q_PROPERTY(int RowCount READ RowCount WRITE SetRowCount)
    Q_PROPERTY(int DefaultRowHeight READ DefaultRowHeight WRITE SetDefaultRowHeight)
    Q_PROPERTY(QString Version READ Version STORED false CONSTANT)

public:
    enum TVerticalAlignment { taAlignTop, taAlignBottom, taVerticalCenter };
    Q_ENUM(TVerticalAlignment)
    enum TAlignment { taLeftJustify, taRightJustify, taCenter };
    Q_ENUM(TAlignment)
    enum TGridOption {
        goFixedVertLine = 0x01,
        goFixedHorzLine = 0x02,
        goVertLine = 0x04,
        goHorzLine = 0x08,
        goRangeSelect = 0x10,
        goRowSelect = 0x20,
        goThumbTracking = 0x40,
    };
    Q_DECLARE_FLAGS(TGridOptions, TGridOption)

    struct TGridRect
    {
        int Left = 0;
        int Top = 0;
        int Right = 0;
        int Bottom = 0;
    };

    explicit TOrb_stringgrid(QWidget* parent = nullptr);
    ~TOrb_stringgrid() override;

    // The base grid.
    int ColCount() const;
    void SetColCount(int value);
    int RowCount() const;
    void SetRowCount(int value);
    int FixedCols() const { return m_fixedCols; }
    void SetFixedCols(int value);
    int FixedRows() const { return m_fixedRows; }
    void SetFixedRows(int value);
    QString Cells(int ACol, int ARow) const;
    void SetCells(int ACol, int ARow, const QString& text);
    QStringList RowTexts(int ARow) const;
    void SetRowTexts(int ARow, const QStringList& texts);
    int ColWidths(int ACol) const;
    void SetColWidths(int ACol, int width);
    int RowHeights(int ARow) const;
    void SetRowHeights(int ARow, int height);
    int DefaultRowHeight() const { return m_defaultRowHeight; }
    void SetDefaultRowHeight(int value);
    int DefaultColWidth() const { return m_defaultColWidth; }
    void SetDefaultColWidth(int value);
    int GridLineWidth() const { return m_gridLineWidth; }
    void SetGridLineWidth(int value);
    TGridOptions Options() const { return m_options; }
    void SetOptions(TGridOptions value);
    QColor Color() const;
    void SetColor(const QColor& value);
    QColor FixedColor() const { return m_fixedColor; }
    void SetFixedColor(const QColor& value);
    QColor GridLineColor() const { return m_gridLineColor; }
    void SetGridLineColor(const QColor& value);
    QColor FontColor() const;
    int Row() const;
    int Col() const;
    void SetRow(int ARow);
    void SetCol(int ACol);
    int TopRow() const;
    void SetTopRow(int ARow);
    TGridRect Selection() const;
    void SetSelection(const TGridRect& rect);
    // Brackets a fill: cell writes inside it are reported once, at the end.
    void BeginUpdate();
    void EndUpdate();

    // Additions.
    bool MultilineCells() const { return m_multilineCells; }
    void SetMultilineCells(bool value);
    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool value);
    QColor FontFixed() const { return m_fontFixed; }
    void SetFontFixed(const QColor& value);
    QColor FontFocused() const { return m_fontFocused; }
    void SetFontFocused(const QColor& value);
    QColor FontSelected() const { return m_fontSelected; }
    void SetFontSelected(const QColor& value);
    QColor ColorFocused() const { return m_colorFocused; }
    void SetColorFocused(const QColor& value);
    QColor ColorSelected() const { return m_colorSelected; }
    void SetColorSelected(const QColor& value);
    TVerticalAlignment VerAlign() const { return m_verAlign; }
    void SetVerAlign(TVerticalAlignment value);
    TAlignment HorAlign() const { return m_horAlign; }
    void SetHorAlign(TAlignment value);
    int SelectedRow() const { return m_selectedRow; }
    int SelectedCol() const { return m_selectedCol; }
    int MouseRow() const { return m_mouseRow; }
    int MouseCol() const { return m_mouseCol; }
    QString Version() const;

    void Clear(bool ZeroRowAndColAmount);
    void FormatColumns(const QHeaderView* HDR);
    void CalculateRowHeight(int ARow);
    void AutoWidthColumn(int ColumnIndex, int MaxWidth, int AExtraSpace);
    void AutoWidthAllColumns(int MaxWidth, int AExtraSpace);
    void SortByColumn(int ACol, bool Ascending, bool AsDateTime);
    int GetAsInteger(int Acol, int Arow) const;
    double GetAsFloat(int Acol, int Arow) const;
    bool ExportHtmlText(QString& S, bool NameLinks, const QString& ABackgroundColor, const QString& AFont,
                        const QString& ATableDef) const;
    bool ExportHtmlFile(const QString& Filename, bool NameLinks) const;
    // The end of loading: a font taller than the default row height raises it.
    void Loaded();

    // Used by the painting delegate.
    void paintCell(QPainter* painter, const QRect& rect, int col, int row);
    // Rows measured since the grid was created (for tests and the benchmark).
    qint64 measuredRowCount() const { return m_measuredRows; }

Q_SIGNALS:
    void OnDestroy(QObject* sender);
    void OnMouseEnterCell(QObject* sender, int col, int row);
    void OnMouseLeaveCell(QObject* sender, int col, int row);
    void OnMouseEnter(QObject* sender, int col, int row);
    void OnMouseLeave(QObject* sender, int col, int row);
    // A cell was accepted as the current cell; SelectedCol/SelectedRow already hold it.
    void OnSelectCell(int col, int row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void focusInEvent(QFocusEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int textFlags() const;
    static QString layoutText(const QString& text);
    void invalidateRows(int first, int last);
    void invalidateAllRows();
    void measureVisibleRows();
    void applyOptions();
    bool isFixed(int col, int row) const { return row < m_fixedRows || col < m_fixedCols; }
    int rowPitchExtra() const { return m_gridLineWidth; }

    TOrb_stringgridmodel* m_model;
    QBitArray m_rowMeasured;
    qint64 m_measuredRows = 0;
    int m_fixedCols = 0;
    int m_fixedRows = 0;
    int m_defaultRowHeight = 24;
    int m_defaultColWidth = 64;
    int m_gridLineWidth = 1;
    TGridOptions m_options;
    QColor m_fixedColor;
    QColor m_gridLineColor;
    bool m_multilineCells = true;
    bool m_wordWrap = true;
    QColor m_fontFixed;
    QColor m_fontFocused;
    QColor m_fontSelected;
    QColor m_colorFocused;
    QColor m_colorSelected;
    TVerticalAlignment m_verAlign = taAlignBottom;
    TAlignment m_horAlign = taLeftJustify;
    int m_selectedRow = -1;
    int m_selectedCol = -1;
    int m_mouseRow = -1;
    int m_mouseCol = -1;
    bool m_measuring = false;
    bool m_autoCurrent = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TOrb_stringgrid::TGridOptions)
