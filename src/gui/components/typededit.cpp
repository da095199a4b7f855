/*
 * A line edit that restricts its text to a mode, a number of decimals and a range, and changes its
 * look with focus and mouse. Typed characters are checked one by one in keyPressEvent; the text as
 * a whole is cleaned by Filter on Enter, on losing focus and when a rule changes. The rules
 * themselves live in TypedText, and the conversions read and write the text, which is the sole
 * store of the value. The focus and mouse handlers share m_normalFont and m_mouseOver to find the
 * way back to the resting look.
 */
#include "typededit.h"

#include "common/textutils.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QPainterPath>
#include <QRegion>

TOrb_edit::TOrb_edit(QWidget* parent)
    : QLineEdit(parent)
    , m_colorIn(202, 255, 202)
    , m_colorOut(Qt::white)
    , m_colorMouse(255, 255, 183)
{
    resize(80, 22);
    SetColor(Qt::white);
    // Taken after the colour is set, so all three looks start out the same until the owner changes
    // one.
    m_normalFont = CurrentFont();
    m_fontEditing = m_normalFont;
    m_fontMouseOver = m_normalFont;
}

QString TOrb_edit::Version() const
{
    return QStringLiteral("1.0");
}

// ---- properties ----------------------------------------------------------

void TOrb_edit::SetEditMode(torbeditmode value)
{
    m_editMode = value;
    Filter();
    update();
}

void TOrb_edit::SetDecimals(int value)
{
    m_decimals = value;
    Filter();
}

void TOrb_edit::SetValueMin(double value)
{
    // A minimum not below the maximum is silently refused, NaN included. To move a range from
    // 0..10 to 20..30 the maximum must therefore be set first, since 20 is refused while the
    // maximum is 10.
    if (value != m_range.min && value < m_range.max) {
        m_range.min = value;
        Filter();
    }
}

void TOrb_edit::SetValueMax(double value)
{
    // The mirror rule: to move a range down, set the minimum first.
    if (value != m_range.max && value > m_range.min) {
        m_range.max = value;
        Filter();
    }
}

void TOrb_edit::SetAlignment(TAlignment value)
{
    m_alignment = value;
    switch (value) {
    case taLeftJustify: setAlignment(Qt::AlignLeft | Qt::AlignVCenter); break;
    case taRightJustify: setAlignment(Qt::AlignRight | Qt::AlignVCenter); break;
    case taCenter: setAlignment(Qt::AlignHCenter | Qt::AlignVCenter); break;
    }
}

QColor TOrb_edit::Color() const
{
    return palette().color(QPalette::Base);
}

void TOrb_edit::SetColor(const QColor& value)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Base, value);
    setPalette(pal);
}

TOrb_font TOrb_edit::CurrentFont() const
{
    return TOrb_font(font(), palette().color(QPalette::Text));
}

void TOrb_edit::applyLook(const TOrb_font& look, const QColor& back)
{
    setFont(look.font);
    // The disabled colours stay the style's: a disabled field looks disabled.
    QPalette pal = palette();
    // The text colour travels with the font in TOrb_font, so both are applied together with the
    // background.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::Base, back);
        pal.setColor(group, QPalette::Text, look.color);
    }
    setPalette(pal);
}

void TOrb_edit::SetElliptic(bool value)
{
    if (value != m_elliptic) {
        m_elliptic = value;
        updateRegion();
    }
}

void TOrb_edit::SetEllipticRadius(int value)
{
    if (value != m_ellipticRadius) {
        m_ellipticRadius = value;
        updateRegion();
    }
}

void TOrb_edit::updateRegion()
{
    if (!m_elliptic) {
        clearMask();
        return;
    }
    // The mask is built from the current size and does not follow the widget, which is why
    // resizeEvent calls this again.
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, width() + 1, height() + 1), m_ellipticRadius, m_ellipticRadius);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

// ---- rules ---------------------------------------------------------------

bool TOrb_edit::CheckKey(QChar& Key, int CharPosition) const
{
    return TypedText::CheckKey(m_editMode, Key, CharPosition);
}

void TOrb_edit::Filter()
{
    const QString cleaned = TypedText::Filter(text(), m_editMode, m_decimals, m_range);
    // setText moves the cursor to the end and clears selection and undo history, so text that is
    // already clean is left untouched.
    if (cleaned != text())
        setText(cleaned);
}

qint64 TOrb_edit::asInteger() const
{
    return TypedText::AsInteger(text(), m_editMode);
}

void TOrb_edit::asInteger(qint64 I)
{
    // Written without filtering; the range applies at the next Filter, for instance when the field
    // loses focus.
    setText(QString::number(I));
}

double TOrb_edit::asFloat() const
{
    return TypedText::AsFloat(text(), m_editMode);
}

void TOrb_edit::asFloat(double F)
{
    setText(TypedText::FloatText(F));
}

double TOrb_edit::asDateTime() const
{
    return asFloat();
}

void TOrb_edit::asDateTime(double DT)
{
    asFloat(DT);
}

QString TOrb_edit::asBinary() const
{
    if (m_editMode == nBinEdit)
        return text();
    // In the other modes the text is read as an integer first and then converted.
    return IntToBinStr(asInteger());
}

void TOrb_edit::asBinary(const QString& AValue)
{
    setText(TypedText::RemoveRejected(AValue, m_editMode));
}

double TOrb_edit::Multiply(double d)
{
    // The caller gets the computed product, not the value read back from the text.
    const double result = asFloat() * d;
    asFloat(result);
    return result;
}

double TOrb_edit::Divide(double d)
{
    const double value = asFloat();
    // A zero on either side gives 0, which also replaces the text: 10 divided by 4 leaves 2.5, 10
    // divided by 0 leaves 0.
    const double result = (value != 0 && d != 0) ? value / d : 0;
    asFloat(result);
    return result;
}

// ---- events --------------------------------------------------------------

void TOrb_edit::keyPressEvent(QKeyEvent* event)
{
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool isBackspace = event->key() == Qt::Key_Backspace;
    const QString typed = event->text();
    // Control and Meta combinations are left out because they are shortcuts, even where they carry
    // a printable text.
    const bool isCharacter =
        typed.size() == 1 && typed.at(0).isPrint() && !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
    if (!isReturn && !isBackspace && !isCharacter) {
        // Navigation, Delete and shortcuts (paste among them) are not typed characters.
        QLineEdit::keyPressEvent(event);
        return;
    }
    QChar key = isReturn ? TypedText::kReturn : (isBackspace ? TypedText::kBackspace : typed.at(0));
    // Positions count from 1. A typed character replaces the selection, so it lands at the
    // selection's start: with the cursor after three characters it is 4, with everything selected
    // it is 1.
    const int position = (hasSelectedText() ? selectionStart() : cursorPosition()) + 1;
    CheckKey(key, position);
    if (isReturn) {
        Filter();
        // Enter still reaches the dialog's default button.
        QLineEdit::keyPressEvent(event);
        return;
    }
    // CheckKey takes the key by reference, and a null key afterwards means it was refused.
    // Accepting the event ends it here, so it does not travel on to the parent widget.
    if (key.isNull() || m_readOnly) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TOrb_edit::focusInEvent(QFocusEvent* event)
{
    // Opening a popup such as the context menu takes the focus only briefly, so neither look nor
    // text is touched then.
    if (event->reason() != Qt::PopupFocusReason) {
        // With the mouse over the field the current font is the mouse-over one; enterEvent has
        // already saved the resting font, and saving again would lose it.
        if (!m_mouseOver)
            m_normalFont = CurrentFont();
        applyLook(m_fontEditing, m_colorIn);
    }
    QLineEdit::focusInEvent(event);
}

void TOrb_edit::focusOutEvent(QFocusEvent* event)
{
    if (event->reason() != Qt::PopupFocusReason) {
        // Pasted text bypasses the key check, so this is where it gets cleaned at the latest
        // before the user moves on.
        Filter();
        applyLook(m_normalFont, m_colorOut);
    }
    QLineEdit::focusOutEvent(event);
}

void TOrb_edit::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        // leaveEvent returns early on a disabled field, so the flag would otherwise stay set after
        // the mouse has gone.
        m_mouseOver = false;
        applyLook(m_normalFont, m_colorOut);
    }
    QLineEdit::changeEvent(event);
}

void TOrb_edit::enterEvent(QEnterEvent* event)
{
    if (!isEnabled()) {
        QLineEdit::enterEvent(event);
        return;
    }
    // A focused field keeps its editing background, and its font is not saved, because the current
    // one is the editing font.
    if (hasFocus()) {
        applyLook(m_normalFont, m_colorIn);
    } else {
        m_normalFont = CurrentFont();
        applyLook(m_fontMouseOver, m_colorMouse);
    }
    m_mouseOver = true;
    Q_EMIT OnMouseEnter();
    QLineEdit::enterEvent(event);
}

void TOrb_edit::leaveEvent(QEvent* event)
{
    if (!isEnabled()) {
        QLineEdit::leaveEvent(event);
        return;
    }
    // The way back depends on focus: the editing look if the field has it, else the resting look
    // saved on entry.
    if (hasFocus())
        applyLook(m_fontEditing, m_colorIn);
    else
        applyLook(m_normalFont, m_colorOut);
    m_mouseOver = false;
    Q_EMIT OnMouseLeave();
    QLineEdit::leaveEvent(event);
}

void TOrb_edit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    updateRegion();
}
