#pragma once

#include <QWidget>

class ConsentBadge;
class QVBoxLayout;
class StatusPill;

namespace HUI {
class Text;
}

// The body of a consent page, centred: the badge, the heading with its explanation, the status
// pill, and the page's actions, which show only while the consent is missing.
class ConsentStepLayout : public QWidget
{
    Q_OBJECT
public:
    struct Content
    {
        QString symbol;
        QString heading;
        QString explanation;
        // Names the pill for assistive technology ("Microphone").
        QString subject;
        QString grantedText = QStringLiteral("Granted");
        QString notGrantedText = QStringLiteral("Not Granted");
    };

    explicit ConsentStepLayout(const Content &content, QWidget *parent = nullptr);

    void setGranted(bool granted);
    StatusPill *pill() const { return statusPill; }
    ConsentBadge *badge() const { return iconBadge; }
    // Where the page puts its actions; hidden while granted.
    QWidget *actionArea() const { return actions; }
    QVBoxLayout *actionLayout() const { return actionColumn; }
    // A muted line, centred, for the action area.
    static HUI::Text *mutedLine(const QString &text);
    // Instruction lines aligned to one another, the block centred.
    static QWidget *instructions(const QStringList &lines);

private:
    ConsentBadge *iconBadge;
    StatusPill *statusPill;
    QWidget *actions;
    QVBoxLayout *actionColumn;
};
