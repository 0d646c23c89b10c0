#pragma once

#include "HaldenKit/Theme/ThemeClient.h"

#include <QStringList>
#include <QWidget>

namespace HUI {

enum class KeybindingHintFormat { condensed, full };
enum class KeybindingHintVariant { normal, onEmphasis, onPrimary, onInvisible };
enum class KeybindingHintSize { small, normal };

// A keyboard shortcut as bordered chips, one per chord of a compact key string ("mod+shift+p",
// "mod+k mod+c"). Keys are named in words in the desktop's terms: cmd, command, mod and meta are
// Ctrl; control and ctrl are Super; alt, option and opt are Alt; in the order Ctrl, Alt, Shift,
// Super, then the other keys in their written order. Condensed shows "Ctrl+Shift+P", full
// "Ctrl + Shift + P".
class KeybindingHint
    : public QWidget
    , public ThemeClient
{
    Q_OBJECT
public:
    explicit KeybindingHint(const QString &keys = {}, QWidget *parent = nullptr);

    using QWidget::size;
    KeybindingHint &format(KeybindingHintFormat format);
    KeybindingHint &variant(KeybindingHintVariant variant);
    KeybindingHint &size(KeybindingHintSize size);
    void setKeys(const QString &keys);

    QString keys() const { return keyString; }
    KeybindingHintFormat hintFormat() const { return formatCase; }
    KeybindingHintVariant hintVariant() const { return variantCase; }
    KeybindingHintSize hintSize() const { return sizeCase; }

    // Chords split at spaces (U+0020 only), empty pieces dropped.
    static QStringList chords(const QString &keys);
    // A chord's keys split at "+", empty pieces dropped, lower-cased, modifiers first.
    static QStringList sortedKeys(const QString &chord);
    static int keySortPriority(const QString &key);
    static QString keyDisplayName(const QString &key, KeybindingHintFormat format);
    // What each chip shows, in order.
    static QStringList chordTexts(const QString &keys, KeybindingHintFormat format);
    QStringList chordTexts() const { return chordTexts(keyString, formatCase); }

    // Geometry of the chips, for tests and hosts that align to them.
    QList<QRectF> chipRects() const;
    QFont keyFont() const;
    struct Colors
    {
        Color foreground;
        Color background;
        Color border;
    };
    Colors colors() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void themeChanged() override;

private:
    double horizontalPadding() const;
    double verticalPadding() const;

    QString keyString;
    KeybindingHintFormat formatCase = KeybindingHintFormat::condensed;
    KeybindingHintVariant variantCase = KeybindingHintVariant::normal;
    KeybindingHintSize sizeCase = KeybindingHintSize::normal;
};

} // namespace HUI
