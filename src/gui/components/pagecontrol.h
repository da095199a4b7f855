#pragma once

// The page control of the main window: the active tab is drawn in its own
// font and colour, and tabs whose bit is set in Highlighted stand out in
// another (the Notes and Todo tabs while their pages hold text).

#include "components/orbfont.h"

#include <QTabBar>
#include <QTabWidget>

class TOrb_PageControl;

class TOrb_tabbar : public QTabBar
{
    Q_OBJECT

public:
    explicit TOrb_tabbar(TOrb_PageControl* owner);

protected:
    void paintEvent(QPaintEvent* event) override;
    QSize tabSizeHint(int index) const override;

private:
    TOrb_PageControl* m_owner;
};

class TOrb_PageControl : public QTabWidget
{
    Q_OBJECT
    Q_PROPERTY(QColor ColorActive READ ColorActive WRITE SetColorActive)
    Q_PROPERTY(QColor ColorHighlight READ ColorHighlight WRITE SetColorHighlight)
    Q_PROPERTY(int Highlighted READ Highlighted WRITE SetHighlighted)
    Q_PROPERTY(QString Version READ Version STORED false CONSTANT)

public:
    explicit TOrb_PageControl(QWidget* parent = nullptr);

    TOrb_font FontActive() const { return m_fontActive; }
    void SetFontActive(const TOrb_font& value);
    QColor ColorActive() const { return m_colorActive; }
    void SetColorActive(const QColor& value);
    TOrb_font FontHighlight() const { return m_fontHighlight; }
    void SetFontHighlight(const TOrb_font& value);
    QColor ColorHighlight() const { return m_colorHighlight; }
    void SetColorHighlight(const QColor& value);
    // Bit i (from 0) marks tab i.
    int Highlighted() const { return m_highlighted; }
    void SetHighlighted(int value);
    void HighlightTab(int index, bool on);
    void HighlightReset();
    bool IsHighlighted(int index) const;
    QString Version() const;

    // The font and fill colour tab `index` is drawn with (after OnDrawTab).
    void TabLook(int index, TOrb_font& font, QColor& color) const;

Q_SIGNALS:
    // May change the font and colour of a tab before it is drawn (direct connections only).
    void OnDrawTab(int index, TOrb_font& font, QColor& color) const;

private:
    void refresh();

    TOrb_font m_fontActive;
    QColor m_colorActive;
    TOrb_font m_fontHighlight;
    QColor m_colorHighlight;
    int m_highlighted = 0;
};
