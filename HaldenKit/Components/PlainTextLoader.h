#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class QPlainTextEdit;

namespace HUI {

// Sets a plain-text editor's text the way setPlainText() does (caret at the start, no undo
// history), but a long text goes in a screenful first and the rest in slices between events:
// building the document for 1 MB takes Qt a tenth of a second, which the first lines need not
// wait for. The user's first input puts the rest in at once, before it is handled, so an edit
// never meets half a text and its undo step is kept.
class PlainTextLoader : public QObject
{
    Q_OBJECT
public:
    explicit PlainTextLoader(QPlainTextEdit *editor);

    void load(const QString &value);
    // Puts in whatever is still to come, now.
    void finish();
    bool isLoading() const { return loading; }
    // What is being loaded (valid while isLoading()).
    const QString &text() const { return target; }

    // Texts up to this length go in at once.
    static constexpr qsizetype wholeLength = 64 * 1024;
    // About what one slice (and the first screenful) holds; they end after a line break.
    static constexpr qsizetype sliceLength = 16 * 1024;

signals:
    void finished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void appendSlice(qsizetype limit);
    void end();
    bool showsEnd() const;

    QPlainTextEdit *editor;
    QString target;
    qsizetype next = 0;
    bool loading = false;
    bool undoWasEnabled = true;
    QTimer slices;
};

} // namespace HUI
