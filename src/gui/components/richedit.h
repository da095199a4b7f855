#pragma once

// The formatted text of the application log and the file viewer: a line
// limit, caret and word helpers, word colouring, fast file loading, and
// a cheap way to put a coloured, styled line on top (the log's newest-first
// order). A log should turn undo off (setUndoRedoEnabled(false)) so that
// its undo history does not grow with every line.

#include <QList>
#include <QPoint>
#include <QStringList>
#include <QTextCharFormat>
#include <QTextEdit>

struct TOrb_syntaxitem
{
    QStringList words;
    QTextCharFormat font;
};

struct TOrb_syntax
{
    int count = 0;
    QList<TOrb_syntaxitem> items;
    QTextCharFormat number;
    QTextCharFormat special;
};

// One run of a line: its text, colour and weight.
struct TOrb_textpart
{
    QString text;
    QColor color;
    bool bold = false;
};

class TOrb_richedit : public QTextEdit
{
    Q_OBJECT
    Q_PROPERTY(int MaxLines READ MaxLines WRITE SetMaxLines)
    Q_PROPERTY(QString Version READ Version STORED false CONSTANT)

public:
    enum TSearchTypeItem { stWholeWord = 0x1, stMatchCase = 0x2 };
    Q_DECLARE_FLAGS(TSearchType, TSearchTypeItem)

    explicit TOrb_richedit(QWidget* parent = nullptr);

    int MaxLines() const { return m_maxLines; }
    void SetMaxLines(int value);
    TSearchType SearchType() const { return m_searchType; }
    void SetSearchType(TSearchType value) { m_searchType = value; }
    const TOrb_syntax& Syntax() const { return m_syntax; }
    QString Version() const;

    QStringList Lines() const;
    int LineCount() const;
    void InsertLineAtTop(const QList<TOrb_textpart>& parts);
    void DeleteLine(int index);

    // Caret as (column from 0, line from 0).
    QPoint GetCaretPos() const;
    void SetCaretPos(const QPoint& pos);
    int PosX() const { return GetCaretPos().x(); }
    int PosY() const { return GetCaretPos().y(); }
    int MousePosX() const;
    int MousePosY() const;
    int GetFirstVisibleLine() const;
    int GetLastVisibleLine() const;
    QString GetWord() const;
    QString GetWordAtPoint(int x, int y) const;

    // Gives every occurrence of TheWord between the 0-based character
    // positions PosStart and PosEnd the attributes of `font`.
    void MarkWords(const QString& TheWord, int PosStart, int PosEnd, const QTextCharFormat& font);
    void MarkWords(const QString& TheWord, const QTextCharFormat& font);
    void AddSyntax(const QString& word, const QTextCharFormat& font);
    void DeleteSyntax(const QString& word);

    // False, and the text left as it was, when the file is missing, not a
    // regular file (a pipe would block) or larger than `cap` bytes.
    bool OpenFileFast(const QString& Filename, qint64 cap = 32 * 1024 * 1024);
    void ScrollToTop();
    void ScrollToBottom();

Q_SIGNALS:
    void OnMouseEnter();
    void OnMouseLeave();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void onTextChanged();
    QTextCharFormat plainFormat() const;

    int m_maxLines = 0;
    TSearchType m_searchType = stWholeWord;
    TOrb_syntax m_syntax;
    bool m_busy = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TOrb_richedit::TSearchType)
