#pragma once

#include "HaldenKit/Components/AvatarSize.h"
#include "HaldenKit/Theme/ThemeClient.h"

#include <QImage>
#include <QWidget>

class QVariantAnimation;

namespace HUI {

// The first two user-perceived characters, upper-cased: "Ada Lovelace" → "AD", "A Smith" → "A ".
QString avatarInitials(const QString &text);

// A person or an account as a small picture: an image from a URL, a symbol, or two initials, in
// a circle or a rounded square on the avatar colours with a thin border and the avatar shadow.
// A picture shows a spinner while it loads and a person-with-exclamation glyph when it cannot
// be had (also for a URL that is not http or https). Loading never blocks: see
// AvatarImageLoader.
//
//     auto *avatar = HUI::Avatar::image(QStringLiteral("https://example.org/me.png"));
//     avatar->size(HUI::AvatarSize::s40).square();
class Avatar
    : public QWidget
    , public ThemeClient
{
    Q_OBJECT
public:
    enum class ContentKind { image, icon, initials };
    enum class Phase { loading, loaded, failed };

    Avatar(ContentKind kind, const QString &value, QWidget *parent = nullptr);
    ~Avatar() override;

    static Avatar *image(const QString &src, QWidget *parent = nullptr);
    static Avatar *icon(const QString &symbolName, QWidget *parent = nullptr);
    static Avatar *initials(const QString &text, QWidget *parent = nullptr);

    using QWidget::size;
    Avatar &size(AvatarSize size);
    Avatar &square(bool isSquare = true);
    // Draws the whole avatar at this opacity; its shadow follows what it draws, so it fades too.
    Avatar &opacity(double value);

    AvatarSize avatarSize() const { return sizeCase; }
    bool isSquare() const { return squareShape; }
    double drawOpacity() const { return shownOpacity; }
    ContentKind contentKind() const { return kind; }
    // For a picture: where its loading stands.
    Phase phase() const { return loadPhase; }
    QString shownInitials() const { return avatarInitials(value); }
    QVariantAnimation *loadingTurn() const { return turn; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void phaseChanged(Phase phase);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void themeChanged() override;

private:
    void startLoading();
    void setPhase(Phase phase, QImage image = {});
    QSize pixelSize() const;
    void applyAvatarShadow();

    ContentKind kind;
    QString value;
    AvatarSize sizeCase = AvatarSize::s20;
    bool squareShape = false;
    double shownOpacity = 1;
    Phase loadPhase = Phase::loading;
    QImage picture;
    QSize requestedPixels;
    QVariantAnimation *turn;
};

} // namespace HUI
