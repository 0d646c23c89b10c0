#pragma once

#include "HaldenKit/Components/Binding.h"
#include "HaldenKit/Theme/ThemeClient.h"

#include <QWidget>

#include <optional>

class QHBoxLayout;
class QVBoxLayout;

namespace HUI {

class Link;
class Text;
class ToggleSwitch;

// A setting as a bordered card: title and switch on one row, the description below, and
// optionally a link that shows and hides a block of details the caller supplies.
//
//     auto *row = new HUI::SettingsToggle(tr("Launch at login"), tr("Starts with the desktop"),
//         settings.launchAtLogin);
//     row->details(tr("How it works"), new HowItWorks);
//
// Only the switch and the link take input; the value stays with the caller.
class SettingsToggle
    : public QWidget
    , public ThemeClient
{
    Q_OBJECT
public:
    SettingsToggle(const QString &title, const QString &description, Binding<bool> isOn,
        QWidget *parent = nullptr);

    // Adds the "show details" link with its collapsed text; the row takes ownership of content.
    SettingsToggle &details(const QString &linkText, QWidget *content);

    bool isExpanded() const { return expanded; }
    void setExpanded(bool expanded);
    Text *titleText() const { return title; }
    Text *descriptionText() const { return description; }
    ToggleSwitch *toggle() const { return switchView; }
    Link *detailsLink() const { return link; }
    QWidget *detailsContent() const { return content; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void themeChanged() override;

    // Shared by the rows: the card's column and its header row.
    QVBoxLayout *column;
    QHBoxLayout *header;
    // The link's text while expanded.
    QString expandedText = QStringLiteral("Hide details");

private:
    void refresh();

    Text *title;
    Text *description;
    ToggleSwitch *switchView;
    Link *link = nullptr;
    QWidget *content = nullptr;
    QString collapsedText;
    bool expanded = false;
};

// The card with an example in place of details: a badge may sit beside the title, and the link
// shows what a dictated phrase ("You say:") becomes ("Result:").
class SettingsToggleWithExample : public SettingsToggle
{
    Q_OBJECT
public:
    // badge: none shows no badge; an empty text still shows its (empty) pill.
    SettingsToggleWithExample(const QString &title, const std::optional<QString> &badge,
        const QString &description, Binding<bool> isOn, const QString &exampleSays,
        const QString &exampleResult, QWidget *parent = nullptr);

    Text *badgeText() const { return badge; }
    // The pill around the badge's text (bgColor.attention.muted), or nullptr.
    QWidget *badgePill() const { return pill; }

private:
    QWidget *pill = nullptr;
    Text *badge = nullptr;
};

} // namespace HUI
