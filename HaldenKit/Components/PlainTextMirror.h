#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QTextDocument;

namespace HUI {

// A document's plain text (as QTextDocument::toPlainText() gives it), kept up to date edit by
// edit. toPlainText() copies the whole document, which in a 1 MB note is most of what a keystroke
// costs; here a read is free and an edit costs what it changed.
class PlainTextMirror : public QObject
{
    Q_OBJECT
public:
    explicit PlainTextMirror(QTextDocument *document);

    const QString &text();
    // Whether text() holds half a character anywhere (known without reading it).
    bool hasLoneSurrogates();

private:
    void contentsChange(int position, int removed, int added);
    void reload();
    qsizetype documentLength() const;

    QPointer<QTextDocument> document;
    QString mirrored;
    qsizetype loneSurrogates = 0;
};

} // namespace HUI
