#pragma once

#include <QStringList>
#include <QWidget>

class QLabel;

namespace HUI {
class Textarea;
class Text;
} // namespace HUI

// The body of the tutorial and AI-shortcuts pages: a symbol with a title and subtitle, then the
// numbered guide beside a text area to try it in.
class GuideStepLayout : public QWidget
{
    Q_OBJECT
public:
    static constexpr int textAreaMinimumHeight = 200;

    struct Content
    {
        QString symbol;
        QString title;
        QString subtitle;
        QString guideHeading;
        // Five steps; the first points at the text area.
        QStringList steps;
        QString note;
        QString placeholder;
        QString initialText;
    };

    explicit GuideStepLayout(const Content &content, QWidget *parent = nullptr);

    HUI::Textarea *textArea() const { return area; }
    QString text() const { return areaText; }
    QStringList stepTexts() const;
    QString placeholder() const { return placeholderText; }

private:
    QList<HUI::Text *> stepLines;
    HUI::Textarea *area;
    QString areaText;
    QString placeholderText;
};
