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

namespace {

// A display server the test says is behind or not, counting how often it is asked and marked.
struct FakeBacklog
{
    bool behind = false;
    int asked = 0;
    int marks = 0;
};

std::shared_ptr<FakeBacklog> installFakeBacklog(
    std::chrono::milliseconds longestWait = RepaintBatch::DisplayBacklog().longestWait)
{
    auto fake = std::make_shared<FakeBacklog>();
    RepaintBatch::setDisplayBacklog({.mark = [fake] { ++fake->marks; },
        .behind =
            [fake] {
                ++fake->asked;
                return fake->behind;
            },
        .longestWait = longestWait});
    return fake;
}

struct ShownTile
{
    ShownTile()
    {
        host.resize(100, 100);
        tile = new Tile(&host);
        tile->setGeometry(0, 0, 20, 20);
        host.show();
        QCoreApplication::processEvents();
        tile->painted = {};
    }
    ~ShownTile() { RepaintBatch::setDisplayBacklog({}); }
    QWidget host;
    Tile *tile = nullptr;
};

} // namespace

// While the server is behind, a batch waits with the event loop free; it goes, and marks the
// new backlog, once the server has caught up.
TEST(RepaintBatch, WaitsForADisplayServerThatIsBehind)
{
    ShownTile shown;
    // However slowly the test runs, the batch never goes for want of an answer here.
    const std::shared_ptr<FakeBacklog> fake = installFakeBacklog(std::chrono::hours(1));
    fake->behind = true;
    RepaintBatch::update(shown.tile, QRect(0, 0, 10, 10));
    // Asked several times over several turns: long enough for an unheld batch to have painted.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fake->asked >= 3; }, 5000));
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(shown.tile->painted.isEmpty());
    EXPECT_EQ(fake->marks, 0);

    fake->behind = false;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.tile->painted.isEmpty(); }, 5000));
    EXPECT_EQ(fake->marks, 1);
}

// A server that never answers holds the batch for a moment only.
TEST(RepaintBatch, GoesAnywayWhenTheServerNeverCatchesUp)
{
    ShownTile shown;
    const std::shared_ptr<FakeBacklog> fake = installFakeBacklog();
    fake->behind = true;
    RepaintBatch::update(shown.tile, QRect(0, 0, 10, 10));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.tile->painted.isEmpty(); }, 5000));
    EXPECT_EQ(fake->marks, 1);
}
