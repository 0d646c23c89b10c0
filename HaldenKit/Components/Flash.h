#pragma once

#include "HaldenKit/Components/StatusStyle.h"
#include "HaldenKit/Theme/ThemeClient.h"

#include <QWidget>

class QHBoxLayout;

namespace HUI {

class Text;
class StatusSymbol;

enum class FlashVariant { default_, warning, success, danger };

StatusStyle flashStyle(FlashVariant variant, const Theme &theme);

// A short message in a tinted, rounded, bordered box behind a status symbol. A message given
// as a string draws in bodyMedium and fgColor.default (or onEmphasis where that would not read
// on the tint); content given as a widget keeps its own look. Hugs its content on one line
// unless full(), which stretches it and wraps the message.
//
//     auto *flash = new HUI::Flash(tr("The request failed."));
//     flash->variant(HUI::FlashVariant::danger).full();
class Flash
    : public QWidget
    , public ThemeClient
{
    Q_OBJECT
public:
    explicit Flash(const QString &message, QWidget *parent = nullptr);
    // Takes ownership of content.
    explicit Flash(QWidget *content, QWidget *parent = nullptr);

    Flash &variant(FlashVariant variant);
    Flash &full(bool fullWidth = true);

    FlashVariant flashVariant() const { return variantCase; }
    bool isFullWidth() const { return fullWidth; }
    // The message's text component, when built from a string.
    Text *messageText() const { return message; }
    Color textColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void themeChanged() override;

private:
    void build(QWidget *content);
    void restyle();

    FlashVariant variantCase = FlashVariant::default_;
    bool fullWidth = false;
    Text *message = nullptr;
    QHBoxLayout *layout = nullptr;
};

} // namespace HUI
