#pragma once

// The clipboard a user had before we pasted: text, HTML and a PNG, owned by another client (a
// TextFieldProcess's setClipboard), and the check that every format came back byte for byte.

#include "tests/support/lib/TextFieldProcess.h"

#include <QBuffer>
#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <optional>

inline TextFieldProcess::Formats usersClipboard()
{
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(QColor(200, 40, 90, 180));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return {{QStringLiteral("text/plain"), QByteArrayLiteral("the user's own text")},
        {QStringLiteral("text/html"), QByteArrayLiteral("<p>the <i>user's</i> own text</p>")},
        {QStringLiteral("image/png"), png}};
}

// Every format the user had, with the same bytes.
inline testing::AssertionResult holdsUsersClipboard(
    const std::optional<TextFieldProcess::Formats> &dump)
{
    if (!dump) {
        return testing::AssertionFailure() << "no clipboard dump";
    }
    const TextFieldProcess::Formats expected = usersClipboard();
    for (auto it = expected.constBegin(); it != expected.constEnd(); ++it) {
        if (dump->value(it.key()) != it.value()) {
            auto failure = testing::AssertionFailure();
            failure << it.key().toStdString() << " differs; offered:";
            for (auto d = dump->constBegin(); d != dump->constEnd(); ++d) {
                failure << ' ' << d.key().toStdString() << '=' << d.value().size();
            }
            return failure;
        }
    }
    return testing::AssertionSuccess();
}

// Another client that reads the clipboard right as we take it back may see the owner change
// halfway through its read; a user's next paste reads it whole.
inline testing::AssertionResult comesBackToTheUser(TextFieldProcess &reader)
{
    testing::AssertionResult result = testing::AssertionFailure() << "never read";
    waitUntil([&] { return bool(result = holdsUsersClipboard(reader.dumpClipboard())); }, 5000);
    return result;
}
