#pragma once

// The one-line field of the dialogs. Its edit mode limits what can be typed
// (whole, decimal, hexadecimal or binary numbers, or free text); Enter and
// leaving the field clean, clamp and format the text; the as* accessors
// read and write it as numbers. The rules live in common/typedtext so that
// core code can apply them too. Its look: one background while focused,
// another while the mouse is over it, another otherwise.

#include "components/orbfont.h"

#include "common/typedtext.h"

#include <QLineEdit>

class TOrb_edit : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(int Decimals READ Decimals WRITE SetDecimals)
    Q_PROPERTY(bool ValueRange READ ValueRange WRITE SetValueRange)
    Q_PROPERTY(double ValueMin READ ValueMin WRITE SetValueMin)
    Q_PROPERTY(double ValueMax READ ValueMax WRITE SetValueMax)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(QColor Color READ Color WRITE SetColor)
    Q_PROPERTY(QColor ColorIn READ ColorIn WRITE SetColorIn)
    Q_PROPERTY(QColor ColorOut READ ColorOut WRITE SetColorOut)
    Q_PROPERTY(QColor ColorMouse READ ColorMouse WRITE SetColorMouse)
    Q_PROPERTY(bool Elliptic READ Elliptic WRITE SetElliptic)
    Q_PROPERTY(int EllipticRadius READ EllipticRadius WRITE SetEllipticRadius)
    Q_PROPERTY(QString Version READ Version STORED false CONSTANT)

public:
    enum TAlignment { taLeftJustify, taRightJustify, taCenter };

    explicit TOrb_edit(QWidget* parent = nullptr);

    torbeditmode EditMode() const { return m_editMode; }
    void SetEditMode(torbeditmode value);
    int Decimals() const { return m_decimals; }
    void SetDecimals(int value);
    bool ValueRange() const { return m_range.on; }
    void SetValueRange(bool value) { m_range.on = value; }
    double ValueMin() const { return m_range.min; }
    // Taken only when it differs and stays below ValueMax (and above
    // ValueMin for the maximum); an accepted change cleans the text.
    void SetValueMin(double value);
    double ValueMax() const { return m_range.max; }
    void SetValueMax(double value);
    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment value);
    // Kept for forms that set them; the field is always one line.
    bool Wordwrap() const { return m_wordwrap; }
    void SetWordwrap(bool value) { m_wordwrap = value; }
    bool Multiline() const { return m_multiline; }
    void SetMultiline(bool value) { m_multiline = value; }
    // Discards typed characters only; the program can still set the text.
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool value) { m_readOnly = value; }
    QColor Color() const;
    void SetColor(const QColor& value);
    QColor ColorIn() const { return m_colorIn; }
    void SetColorIn(const QColor& value) { m_colorIn = value; }
    QColor ColorOut() const { return m_colorOut; }
    void SetColorOut(const QColor& value) { m_colorOut = value; }
    QColor ColorMouse() const { return m_colorMouse; }
    void SetColorMouse(const QColor& value) { m_colorMouse = value; }
    TOrb_font FontEditing() const { return m_fontEditing; }
    void SetFontEditing(const TOrb_font& value) { m_fontEditing = value; }
    TOrb_font FontMouseOver() const { return m_fontMouseOver; }
    void SetFontMouseOver(const TOrb_font& value) { m_fontMouseOver = value; }
    // The font and text colour in force right now.
    TOrb_font CurrentFont() const;
    bool Elliptic() const { return m_elliptic; }
    void SetElliptic(bool value);
    int EllipticRadius() const { return m_ellipticRadius; }
    void SetEllipticRadius(int value);
    QString Version() const;

    bool CheckKey(QChar& Key, int CharPosition) const;
    void Filter();

    qint64 asInteger() const;
    void asInteger(qint64 I);
    double asFloat() const;
    void asFloat(double F);
    double asDateTime() const;
    void asDateTime(double DT);
    QString asBinary() const;
    void asBinary(const QString& AValue);
    double Multiply(double d);
    double Divide(double d);

Q_SIGNALS:
    void OnMouseEnter();
    void OnMouseLeave();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyLook(const TOrb_font& look, const QColor& back);
    void updateRegion();

    torbeditmode m_editMode = mTextEdit;
    int m_decimals = 2;
    TypedText::Range m_range;
    TAlignment m_alignment = taLeftJustify;
    bool m_wordwrap = false;
    bool m_multiline = false;
    bool m_readOnly = false;
    QColor m_colorIn;
    QColor m_colorOut;
    QColor m_colorMouse;
    TOrb_font m_fontEditing;
    TOrb_font m_fontMouseOver;
    TOrb_font m_normalFont;
    bool m_mouseOver = false;
    bool m_elliptic = false;
    int m_ellipticRadius = 5;
};
