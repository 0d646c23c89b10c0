#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

// A small emoji file: two categories (one listing an id the map lacks), names that sort
// differently from ids and from file order, emoticons on one emoji.
inline const QByteArray smallEmojiFile = R"json({
  "categories": [
    {"id": "people", "emojis": ["grinning", "missing", "wink"]},
    {"id": "weird", "emojis": ["zebra"]}
  ],
  "emojis": {
    "grinning": {"id": "grinning", "name": "Grinning Face", "keywords": ["smile", "happy"],
                 "skins": [{"unified": "1f600", "native": "\ud83d\ude00"}], "version": 1},
    "wink": {"id": "wink", "name": "Winking Face", "keywords": ["flirt"],
             "skins": [{"unified": "1f609", "native": "\ud83d\ude09"}], "version": 13.1,
             "emoticons": [";)", ";-)", "XD"]},
    "zebra": {"id": "zebra", "name": "zebra", "keywords": ["stripes"],
              "skins": [{"unified": "1f993", "native": "\ud83e\udd93", "x": 3, "y": 4}],
              "emoticons": null},
    "apple": {"id": "apple", "name": "Apple", "keywords": ["fruit"], "skins": []}
  },
  "aliases": {"smiley": "grinning"},
  "sheet": {"cols": 61}
})json";

// The fixture (or other bytes) written to a file of its own.
struct EmojiFile
{
    explicit EmojiFile(const QByteArray &bytes = smallEmojiFile)
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    }
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("emojis.json"));
};
