#pragma once

#include "app/notes/document/AttachmentInfo.h"
#include "app/notes/document/AttributedText.h"

#include <map>

// The editor's document: the text and every attachment inserted into it. A fresh instanceId
// marks other content (a load); edits keep it. Deleting an attachment character leaves its
// record in the table.
struct RichTextDocument
{
    QUuid instanceId = QUuid::createUuid();
    AttributedText text;
    std::map<QUuid, AttachmentInfo> attachments;

    bool operator==(const RichTextDocument &other) const = default;

    // What export and copy write: "\n" for paragraph and line separators, U+FFFC kept.
    QString plainText() const { return text.text; }
};
