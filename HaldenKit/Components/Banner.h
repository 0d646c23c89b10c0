#pragma once

#include "HaldenKit/Components/StatusStyle.h"
#include "HaldenKit/Theme/ThemeClient.h"

#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;

namespace HUI {

class Text;

enum class BannerVariant { critical, info, success, warning };
enum class BannerLayout { default_, compact };

// What a banner is configured with; the widget rebuilds its parts from it.
struct BannerConfig
{
    BannerVariant variant = BannerVariant::info;
    std::optional<QString> bannerTitle;
    bool hideTitle = false;
    std::optional<QString> customIcon; // honoured by info only
    std::function<void()> onDismiss;
    std::optional<QString> primaryActionLabel;
    std::function<void()> primaryActionHandler;
    std::optional<QString> secondaryActionLabel;
    std::function<void()> secondaryActionHandler;
    BannerLayout bannerLayout = BannerLayout::default_;

    // A label alone counts: the layout is chosen by labels, the buttons need their handlers.
    bool hasActions() const { return primaryActionLabel || secondaryActionLabel; }
};

struct BannerMeasures
{
    double padding;
    double iconPixelSize;
    double iconContainerWidth; // the icon frame, inside padding on every side
    double contentVerticalPadding;
    double actionsBottomPadding;
};

StatusStyle bannerStyle(const BannerConfig &config, const Theme &theme);
BannerMeasures bannerMeasures(const BannerConfig &config, const Theme &theme);

// A full-width tinted, bordered message panel: status symbol, optional title, the message,
// optional secondary and primary actions and a dismiss button. Removing a dismissed banner
// is the caller's job. Actions and dismiss are Tab stops that Space and Enter press.
//
//     auto *banner = new HUI::Banner(tr("Your key expires soon."));
//     banner->variant(HUI::BannerVariant::warning).title(tr("Key"))
//         .primaryAction(tr("Renew"), [=] { renew(); }).dismissible([=] { banner->hide(); });
class Banner
    : public QWidget
    , public ThemeClient
{
    Q_OBJECT
public:
    explicit Banner(const QString &message, QWidget *parent = nullptr);
    // Takes ownership of content.
    explicit Banner(
        const std::optional<QString> &title, QWidget *content, QWidget *parent = nullptr);

    Banner &variant(BannerVariant variant);
    Banner &title(std::optional<QString> title);
    Banner &hideTitle(bool hide = true);
    Banner &icon(std::optional<QString> symbolName);
    Banner &dismissible(std::function<void()> onDismiss);
    Banner &primaryAction(const QString &label, std::function<void()> handler);
    Banner &secondaryAction(const QString &label, std::function<void()> handler);
    Banner &layout(BannerLayout layout);

    // Direct access to the configuration; call apply() after changing it.
    BannerConfig config;
    void apply();

    BannerMeasures measures() const { return bannerMeasures(config, theme()); }
    Text *messageText() const { return message; }
    QWidget *dismissButton() const { return dismiss; }
    QWidget *primaryButton() const { return primary; }
    QWidget *secondaryButton() const { return secondary; }
    QWidget *iconColumn() const { return symbolColumn; }
    Color textColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void themeChanged() override { apply(); }

private:
    void clearParts();

    QWidget *content;
    Text *message = nullptr;
    QHBoxLayout *row;
    QWidget *symbolColumn = nullptr;
    QWidget *textColumn = nullptr;
    QWidget *dismissBox = nullptr;
    QWidget *dismiss = nullptr;
    QWidget *primary = nullptr;
    QWidget *secondary = nullptr;
};

} // namespace HUI
