#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <optional>

namespace HUI {

// Repaints that many small widgets ask for in one turn of the event loop (a page of avatars
// turning their spinners, or pictures that arrive together), given to Qt as one update of
// their parent where they lie close together. Qt handles each dirty widget on its own, in
// work that grows with the square of their number; one dirty rectangle costs it almost
// nothing, and the widgets inside are painted all the same. GUI thread only.
//
//     RepaintBatch::update(this, spinnerRect);   // instead of update(spinnerRect)
class RepaintBatch : public QObject
{
public:
    // Repaints rect (in widget's coordinates) once the current event has been handled.
    static void update(QWidget *widget, const QRect &rect);

    // The one rectangle that covers rects, when it is worth repainting whole: at least two
    // rectangles filling at least half of it. Otherwise each is repainted on its own.
    static std::optional<QRect> covering(const QList<QRect> &rects);

private:
    RepaintBatch() = default;
    void flush();

    struct Request
    {
        QPointer<QWidget> widget;
        QRect rect;
    };
    QList<Request> pending;
    bool posted = false;
};

} // namespace HUI
