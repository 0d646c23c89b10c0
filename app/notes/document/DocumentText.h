#pragma once

#include "app/notes/document/AttributedText.h"

class QTextCursor;
class QTextDocument;

// Between the editor's QTextDocument and AttributedText. Paragraph and line separators become
// "\n"; no-break spaces and every other character stay as typed; input-method preedit is not
// part of the document and so never of the text.
namespace DocumentText {

AttributedText read(const QTextDocument &document);
// The characters of [from, to) only.
AttributedText read(const QTextDocument &document, int from, int to);
// Inserts at the cursor: text at the cursor's char format, attachments as their objects.
void insert(QTextCursor &cursor, const AttributedText &text);

} // namespace DocumentText
