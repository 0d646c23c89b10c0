#include "ComponentTestSupport.h"

#include "HaldenKit/Components/RepaintBatch.h"

#include <QPaintEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace HUI;

namespace {

// Remembers what each paint event asked it to draw.
class Tile : public QWidget
{
public:
    using QWidget::QWidget;
    QRegion painted;

protected:
    void paintEvent(QPaintEvent *event) override { painted += event->region(); }
};

} // namespace

TEST(RepaintBatch, CoveringJoinsOnlyRectanglesThatFillIt)
{
    struct Case
    {
        QList<QRect> rects;
        std::optional<QRect> covering;
    };
    const Case cases[] = {
        {{}, std::nullopt},
        {{QRect(0, 0, 10, 10)}, std::nullopt},
        // Side by side, and a grid with gaps narrower than the tiles.
        {{QRect(0, 0, 10, 10), QRect(10, 0, 10, 10)}, QRect(0, 0, 20, 10)},
        {{QRect(0, 0, 10, 10), QRect(12, 0, 10, 10), QRect(0, 12, 10, 10), QRect(12, 12, 10, 10)},
            QRect(0, 0, 22, 22)},
        // Far apart: most of the covering rectangle was never asked for.
        {{QRect(0, 0, 10, 10), QRect(100, 100, 10, 10)}, std::nullopt},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(RepaintBatch::covering(c.rects), c.covering) << c.rects.size();
    }
}

// Whether the requests are joined or not, each widget repaints at least what it asked for; one
// destroyed or hidden before the batch is handled does no harm.
TEST(RepaintBatch, EveryRequestIsPaintedAfterTheTurn)
{
    for (const bool apart : {false, true}) {
        QWidget host;
        host.resize(400, 400);
        std::vector<Tile *> tiles;
        for (int i = 0; i < 4; ++i) {
            auto *tile = new Tile(&host);
            tile->setGeometry(apart ? i * 100 : i * 20, apart ? i * 100 : 0, 20, 20);
            tiles.push_back(tile);
        }
        host.show();
        QCoreApplication::processEvents();
        for (Tile *tile : tiles) {
            tile->painted = {};
        }
        for (Tile *tile : tiles) {
            RepaintBatch::update(tile, QRect(2, 2, 10, 10));
        }
        delete tiles[2];
        tiles[3]->hide();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const QRegion asked(2, 2, 10, 10);
                return (asked - tiles[0]->painted).isEmpty()
                    && (asked - tiles[1]->painted).isEmpty();
            },
            5000))
            << apart;
    }
}
