#include "app/notes/document/AttachmentInfo.h"

#include <QFileInfo>
#include <QHash>

QString attachmentTypeName(AttachmentType type)
{
    switch (type) {
    case AttachmentType::image:
        return QStringLiteral("image");
    case AttachmentType::pdf:
        return QStringLiteral("pdf");
    case AttachmentType::file:
        break;
    }
    return QStringLiteral("file");
}

AttachmentType attachmentTypeFor(const QString &mimeType)
{
    if (mimeType.startsWith(QLatin1String("image/")))
        return AttachmentType::image;
    if (mimeType == QLatin1String("application/pdf"))
        return AttachmentType::pdf;
    return AttachmentType::file;
}

QString mimeTypeFor(const QString &filename)
{
    static const QHash<QString, QString> table {
        {QStringLiteral("png"), QStringLiteral("image/png")},
        {QStringLiteral("jpg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("jpeg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("gif"), QStringLiteral("image/gif")},
        {QStringLiteral("webp"), QStringLiteral("image/webp")},
        {QStringLiteral("heic"), QStringLiteral("image/heic")},
        {QStringLiteral("pdf"), QStringLiteral("application/pdf")},
        {QStringLiteral("txt"), QStringLiteral("text/plain")},
        {QStringLiteral("md"), QStringLiteral("text/markdown")},
        {QStringLiteral("json"), QStringLiteral("application/json")},
        {QStringLiteral("swift"), QStringLiteral("text/x-swift")},
        {QStringLiteral("js"), QStringLiteral("text/javascript")},
        {QStringLiteral("ts"), QStringLiteral("text/typescript")},
    };
    const QString name = QFileInfo(filename).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return QStringLiteral("application/octet-stream");
    return table.value(name.mid(dot + 1).toLower(), QStringLiteral("application/octet-stream"));
}

AttachmentInfo AttachmentInfo::make(QByteArray data, QString filename, QString mimeType)
{
    AttachmentInfo info;
    info.id = QUuid::createUuid();
    info.type = attachmentTypeFor(mimeType);
    info.data = std::move(data);
    info.filename = std::move(filename);
    info.mimeType = std::move(mimeType);
    return info;
}
