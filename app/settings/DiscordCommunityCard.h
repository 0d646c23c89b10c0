#pragma once

#include "HaldenKit/Components/Pressable.h"

// The card at the sidebar's foot inviting to the community; a click anywhere on it opens the
// invitation in the desktop's web browser. An address that is no valid web address does nothing.
class DiscordCommunityCard : public HUI::Pressable
{
    Q_OBJECT
public:
    explicit DiscordCommunityCard(const QString &discordURL, QWidget *parent = nullptr);

    QString discordURL() const { return address; }
    // bgColor.muted while hovered, else bgColor.inset.
    Color background() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void open() const;

    QString address;
};
