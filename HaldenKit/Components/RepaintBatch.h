#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <chrono>
#include <functional>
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

    // How far the display server is behind the frames sent to it. Qt waits for the server
    // before it paints over pixels it has handed over but the server may not have read yet; a
    // busy server then holds the GUI thread for a frame or more. A batch waits instead, with
    // the event loop free, until the server has taken in what was sent before the last batch.
    struct DisplayBacklog
    {
        // Called as a batch goes out: everything sent before now is the backlog.
        std::function<void()> mark;
        // True while the server has not handled the backlog of the last mark().
        std::function<bool()> behind;
        // The longest a batch waits for a server that does not answer.
        std::chrono::milliseconds longestWait {50};
    };
    // The platform layer installs one; without one no batch waits.
    static void setDisplayBacklog(DisplayBacklog backlog);

private:
    RepaintBatch() = default;
    static RepaintBatch &shared();
    void flush();
    void flushWhenCaughtUp();

    struct Request
    {
        QPointer<QWidget> widget;
        QRect rect;
    };
    QList<Request> pending;
    bool posted = false;
    DisplayBacklog backlog;
    std::optional<std::chrono::steady_clock::time_point> waitingSince;
};

} // namespace HUI
