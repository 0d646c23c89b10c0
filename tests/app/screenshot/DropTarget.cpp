// A separate program that takes file drops over XDND, the way a file manager does: it answers
// with a move when started with --move. Prints "ready <x> <y>" (its centre) once shown, then one
// line per drop: "drop <action> <url>".
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {
class DropTarget : public QWidget
{
public:
    explicit DropTarget(bool move) : move(move)
    {
        setAcceptDrops(true);
        setWindowTitle(QStringLiteral("Drop target"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), QColor(240, 240, 200));
    }
    void dragEnterEvent(QDragEnterEvent *event) override { answer(event); }
    void dragMoveEvent(QDragMoveEvent *event) override { answer(event); }
    void dropEvent(QDropEvent *event) override
    {
        answer(event);
        const QList<QUrl> urls = event->mimeData()->urls();
        std::printf("drop %s %s\n", move ? "move" : "copy",
            urls.isEmpty() ? "-" : qPrintable(urls.front().toString()));
        std::fflush(stdout);
    }

private:
    void answer(QDropEvent *event)
    {
        if (!event->mimeData()->hasUrls()) {
            event->ignore();
            return;
        }
        event->setDropAction(move ? Qt::MoveAction : Qt::CopyAction);
        event->accept();
    }

    bool move;
};
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    DropTarget target(args.contains(QStringLiteral("--move")));
    const int x = args.size() > 2 ? args[args.size() - 2].toInt() : 600;
    const int y = args.size() > 2 ? args.last().toInt() : 100;
    target.setGeometry(x, y, 300, 300);
    target.show();
    QTimer::singleShot(400, &target, [&target] {
        const QPoint center = target.mapToGlobal(target.rect().center());
        std::printf("ready %d %d\n", center.x(), center.y());
        std::fflush(stdout);
    });
    return app.exec();
}
