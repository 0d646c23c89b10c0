#include "app/notes/document/DocumentText.h"

#include "app/notes/document/AttachmentTextObject.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace DocumentText {

AttributedText read(const QTextDocument &document)
{
    return read(document, 0, document.characterCount() - 1);
}

AttributedText read(const QTextDocument &document, int from, int to)
{
    AttributedText out;
    for (QTextBlock block = document.findBlock(from); block.isValid() && block.position() < to;
         block = block.next()) {
        if (block.position() > from)
            out.append(QStringLiteral("\n"));
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int start = std::max(fragment.position(), from);
            const int end = std::min(fragment.position() + fragment.length(), to);
            if (start >= end)
                continue;
            QString piece = fragment.text().mid(start - fragment.position(), end - start);
            if (const auto id = AttachmentTextObject::findAttachmentId(fragment.charFormat())) {
                // One object per character; a fragment of several is several attachments of
                // the same id (a copy pasted twice in a row).
                for (qsizetype i = 0; i < piece.size(); ++i) {
                    if (piece.at(i) == AttributedText::attachmentCharacter)
                        out.appendAttachment(*id);
                    else
                        out.append(QString(piece.at(i)));
                }
                continue;
            }
            piece.replace(QChar::LineSeparator, QLatin1Char('\n'));
            piece.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
            out.append(piece);
        }
    }
    return out;
}

void insert(QTextCursor &cursor, const AttributedText &text)
{
    QTextCharFormat typing = cursor.charFormat();
    // Text next to an attachment must not take its object format.
    typing.setObjectType(QTextFormat::NoObject);
    typing.clearProperty(AttachmentTextObject::idProperty);
    qsizetype start = 0;
    auto flush = [&](qsizetype end) {
        if (end > start)
            cursor.insertText(text.text.mid(start, end - start), typing);
    };
    for (qsizetype position : text.attachmentPositions()) {
        flush(position);
        start = position + 1;
        if (const auto id = text.attachmentIdAt(position))
            cursor.insertText(
                QString(AttributedText::attachmentCharacter), AttachmentTextObject::format(*id));
    }
    flush(text.length());
}

} // namespace DocumentText
