/*
 * Builds repeatable test content: a painted desktop-like picture and a list of shapes to lay over
 * it. Both functions seed their own generator with a constant, so equal arguments give equal
 * content from run to run and timings stay comparable. They share no state; the shapes are placed
 * from the size alone, without looking at the picture.
 */
#include "BenchScene.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>

QImage BenchScene::capture(int width, int height, qreal devicePixelRatio)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor(40, 60, 90));
    gradient.setColorAt(1, QColor(90, 40, 70));
    painter.fillRect(image.rect(), gradient);
    QRandomGenerator random(7);
    for (int w = 0; w < 12; ++w) {
        // Needs width above 900 and height above 700, since bounded() wants a positive limit. The
        // largest window is 899 × 699, so each one fits inside the image.
        const QRect window(random.bounded(width - 900), random.bounded(height - 700),
            400 + random.bounded(500), 300 + random.bounded(400));
        painter.fillRect(window, QColor(245, 245, 245));
        painter.fillRect(window.adjusted(0, 0, 0, -window.height() + 28), QColor(220, 220, 225));
        for (int y = window.top() + 40; y < window.bottom() - 10; y += 18) {
            for (int x = window.left() + 10; x < window.right() - 60;
                 x += 14 + random.bounded(30)) {
                painter.fillRect(QRect(x, y, 8 + random.bounded(24), 9), QColor(60, 60, 70));
            }
        }
    }
    painter.end();
    // Set only after painting, so the drawing above works in plain pixels. A width of 3600 at
    // ratio 2 stays 3600 pixels and reads as 1800 logical units.
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

std::vector<Annotation> BenchScene::annotations(int count, QSizeF size, int blurs)
{
    QRandomGenerator random(11);
    auto point = [&random, size] {
        // Leaves room for the shapes: on a 3600 wide image x runs from 100 to just under 3300, so
        // a 300 wide blur still ends inside. The top margin of 100 covers the arrow's rise of 90.
        return QPointF(
            random.bounded(size.width() - 400) + 100, random.bounded(size.height() - 300) + 100);
    };
    std::vector<Annotation> list;
    int blursMade = 0;
    // Each pass adds exactly one item, so i equals the list size. A negative count would become a
    // huge target in the cast.
    for (int i = 0; list.size() < size_t(count); ++i) {
        const QPointF p = point();
        const QColor color = QColor::fromHsv((i * 37) % 360, 220, 230);
        switch (i % 7) {
        case 0: {
            // Blurs take the first turns of this case. With count 200 and blurs 20 it comes up 29
            // times: 20 blurs, then 9 rectangles.
            if (blursMade < blurs) {
                BlurAnnotation blur;
                blur.rect = {p.x(), p.y(), 300, 200};
                list.push_back(blur);
                ++blursMade;
                break;
            }
            RectangleAnnotation rect;
            rect.color = color;
            rect.strokeWidth = 3;
            rect.rect = {p.x(), p.y(), 220, 140};
            list.push_back(rect);
            break;
        }
        case 1: {
            ArrowAnnotation arrow;
            arrow.color = color;
            arrow.strokeWidth = 4;
            arrow.startPoint = p;
            arrow.endPoint = p + QPointF(180, -90);
            list.push_back(arrow);
            break;
        }
        case 2: {
            LineAnnotation line;
            line.color = color;
            line.strokeWidth = 2;
            line.startPoint = p;
            line.endPoint = p + QPointF(250, 40);
            list.push_back(line);
            break;
        }
        case 3: {
            DrawPathAnnotation path;
            path.color = color;
            path.strokeWidth = 3;
            for (int k = 0; k < 60; ++k) {
                path.points.push_back(p + QPointF(k * 4, 30 * std::sin(k / 5.0)));
            }
            list.push_back(path);
            break;
        }
        case 4: {
            HighlighterAnnotation highlighter;
            highlighter.color = Qt::yellow;
            highlighter.strokeWidth = 20;
            for (int k = 0; k < 40; ++k) {
                highlighter.points.push_back(p + QPointF(k * 6, k % 2));
            }
            list.push_back(highlighter);
            break;
        }
        case 5: {
            TextAnnotation text;
            text.color = color;
            text.fontSize = 24;
            text.position = p;
            text.text = QStringLiteral("Look here: step %1").arg(i);
            list.push_back(text);
            break;
        }
        default: {
            NumberedMarkerAnnotation marker;
            marker.color = color;
            marker.center = p;
            // Counts markers, not items: i = 6 gives 1, i = 13 gives 2.
            marker.number = i / 7 + 1;
            list.push_back(marker);
            break;
        }
        }
    }
    return list;
}
