#pragma once

#include <QTextEdit>

#include <functional>

// The text typed into an inline editor: plain text only, pasting included, in the annotation
// font at a fractional pixel size (the zoomed font size, kept exact so that committing divides
// it back without rounding).
class AnnotationTextView : public QTextEdit
{
    Q_OBJECT
public:
    explicit AnnotationTextView(QWidget *parent = nullptr);

    // Runs when Return, Enter or Escape finishes the edit.
    std::function<void()> onFinishEditing;

    qreal fontPixelSize() const { return pixelSize; }
    void setFontPixelSize(qreal size);
    QColor textColor() const { return color; }
    void setTextColor(const QColor &value);
    // The height the laid-out text takes, without the document's margins.
    qreal usedTextHeight();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    qreal pixelSize = 24;
    QColor color = Qt::black;
};
