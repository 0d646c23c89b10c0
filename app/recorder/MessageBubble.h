#pragma once

#include "app/dictation/RecordingViewModel.h"
#include "app/recorder/MessageWithHotkeys.h"

#include "HaldenKit/Theme/ThemeClient.h"

#include <QWidget>

#include <limits>

class QAbstractButton;
class RecorderFade;

// The card above the recorder bar that shows the view model's status message: a type icon,
// the text (hot keys in semibold, or a "Click here" line as a link), a dismiss button for a
// persistent message. A message with an action makes the whole bubble a click target.
class MessageBubble
    : public QWidget
    , public HUI::ThemeClient
{
    Q_OBJECT
public:
    explicit MessageBubble(RecordingViewModel &viewModel, QWidget *parent = nullptr);

    static constexpr qint64 transitionMs = 250;

    // Re-reads the message; without one the bubble fades out and then hides.
    void refresh();
    // 0 while gone, 1 while fully shown; in between it fades and slides in from the top.
    double presence() const;

    // The card's rectangle in the bubble's coordinates.
    QRectF cardRect() const { return card; }
    // What takes the pointer: the card, or the card with its outer padding for a clickable one.
    QRegion hitRegion() const;
    QPainterPath visibleShape() const;
    QAbstractButton *dismissButton() const { return dismiss; }
    bool isClickable() const;
    // The second line of a "Click here" message, drawn as a link; empty otherwise.
    QRectF linkRect() const { return link; }
    // The tooltip shown at pos: the link's, the clickable bubble's, or none.
    QString toolTipAt(const QPointF &pos) const;
    QString message() const { return text; }
    // The text's lines and the column they are drawn in (bubble coordinates); the lines are
    // empty for a "Click here" message.
    const MessageWithHotkeys::Layout &textLayout() const { return rows; }
    QRectF columnRect() const { return column; }
    // The height the bubble may take above the bar; text that would need more lines than fit
    // ends in an ellipsis.
    void setAvailableHeight(double height);

    // The outline colour and icon of a message type (icon none for success and neutral).
    static QColor outlineColor(RecordingViewModel::MessageType type);
    static QString iconName(RecordingViewModel::MessageType type);
    static QColor iconColor(RecordingViewModel::MessageType type);

signals:
    void geometryChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;
    void themeChanged() override;

private:
    bool isLinkMessage() const;
    void presenceChanged();

    RecordingViewModel &model;
    QAbstractButton *dismiss;
    RecorderFade *fade;
    QString text;
    RecordingViewModel::MessageType type = RecordingViewModel::MessageType::neutral;
    QRectF card;
    QRectF iconBox;
    QRectF column;
    QRectF firstLine;
    QRectF link;
    MessageWithHotkeys::Layout rows;
    double availableHeight = std::numeric_limits<double>::infinity();
};
