// What a user of the navigation components waits for: a 10 000-node tree opened and painted
// (beside Qt's QTreeView with QStandardItemModel and expandAll() on the same nodes), wheel
// scrolling that tree, 1 000 Down presses, a 5 000-row sidebar built and its selection moved.
// Each step is timed from the input event to the finished paint of the window.

#include "HaldenKit/Components/NavList.h"
#include "HaldenKit/Components/NavListItem.h"
#include "HaldenKit/Components/TreeView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QStandardItemModel>
#include <QTreeView>
#include <QWheelEvent>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

bool smoke()
{
    return qEnvironmentVariableIsSet("TAVRIN_BENCH_SMOKE");
}

std::vector<HUI::TreeViewItem> treeItems(int top, int middle, int leaves)
{
    std::vector<HUI::TreeViewItem> roots;
    for (int a = 0; a < top; ++a) {
        HUI::TreeViewItem root;
        root.id = QStringLiteral("%1").arg(a);
        root.label = QStringLiteral("Folder %1").arg(a);
        root.directoryIcon = true;
        root.hasSubTree = true;
        root.defaultExpanded = true;
        root.children = [a, middle, leaves] {
            std::vector<HUI::TreeViewItem> mids;
            for (int b = 0; b < middle; ++b) {
                HUI::TreeViewItem mid;
                mid.id = QStringLiteral("%1/%2").arg(a).arg(b);
                mid.label = QStringLiteral("Group %1").arg(b);
                mid.hasSubTree = true;
                mid.defaultExpanded = true;
                mid.children = [a, b, leaves] {
                    std::vector<HUI::TreeViewItem> items;
                    for (int c = 0; c < leaves; ++c) {
                        HUI::TreeViewItem leaf;
                        leaf.id = QStringLiteral("%1/%2/%3").arg(a).arg(b).arg(c);
                        leaf.label = QStringLiteral("Item %1").arg(c);
                        leaf.leadingIcon = QStringLiteral("doc.text");
                        items.push_back(leaf);
                    }
                    return items;
                };
                mids.push_back(mid);
            }
            return mids;
        };
        roots.push_back(root);
    }
    return roots;
}

void paintNow(QWidget *widget)
{
    widget->repaint();
    QCoreApplication::processEvents();
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[size_t(std::min<double>(values.size() - 1, p * values.size()))];
}

double ours10k()
{
    QElapsedTimer timer;
    timer.start();
    HUI::TreeView tree(treeItems(100, 10, 10));
    tree.resize(400, 800);
    tree.show();
    paintNow(&tree);
    return timer.nsecsElapsed() / 1e6;
}

double peer10k()
{
    QElapsedTimer timer;
    timer.start();
    QStandardItemModel model;
    for (int a = 0; a < 100; ++a) {
        auto *root = new QStandardItem(QStringLiteral("Folder %1").arg(a));
        for (int b = 0; b < 10; ++b) {
            auto *mid = new QStandardItem(QStringLiteral("Group %1").arg(b));
            for (int c = 0; c < 10; ++c) {
                mid->appendRow(new QStandardItem(QStringLiteral("Item %1").arg(c)));
            }
            root->appendRow(mid);
        }
        model.appendRow(root);
    }
    QTreeView view;
    view.setModel(&model);
    view.expandAll();
    view.resize(400, 800);
    view.show();
    paintNow(view.viewport());
    return timer.nsecsElapsed() / 1e6;
}

std::vector<double> wheelFrames(int steps)
{
    HUI::TreeView tree(treeItems(100, 10, 10));
    tree.resize(400, 800);
    tree.show();
    paintNow(&tree);
    std::vector<double> frames;
    for (int i = 0; i < steps; ++i) {
        const QPointF at(200, 400);
        QWheelEvent wheel(at, tree.viewport()->mapToGlobal(at), {}, {0, -120}, Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
        QElapsedTimer timer;
        timer.start();
        QCoreApplication::sendEvent(tree.viewport(), &wheel);
        paintNow(tree.viewport());
        frames.push_back(timer.nsecsElapsed() / 1e6);
    }
    return frames;
}

std::vector<double> downPresses(int presses)
{
    HUI::TreeView tree(treeItems(100, 10, 10));
    tree.resize(400, 800);
    tree.show();
    tree.setFocus();
    tree.setFocusedRow(0);
    paintNow(&tree);
    std::vector<double> frames;
    for (int i = 0; i < presses; ++i) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QElapsedTimer timer;
        timer.start();
        QCoreApplication::sendEvent(&tree, &key);
        paintNow(tree.viewport());
        frames.push_back(timer.nsecsElapsed() / 1e6);
    }
    return frames;
}

struct SidebarFigures
{
    double buildMs;
    double selectionP99Ms;
};

SidebarFigures sidebar(int rows, int changes)
{
    QElapsedTimer timer;
    timer.start();
    HUI::NavList list;
    std::vector<HUI::NavListItem *> items;
    for (int i = 0; i < rows; ++i) {
        auto *item = new HUI::NavListItem(QStringLiteral("Note %1").arg(i));
        item->leadingIcon(QStringLiteral("note.text"));
        list.addItem(item);
        items.push_back(item);
    }
    list.resize(260, 800);
    list.show();
    paintNow(&list);
    const double build = timer.nsecsElapsed() / 1e6;
    std::vector<double> frames;
    for (int i = 0; i < changes; ++i) {
        QElapsedTimer change;
        change.start();
        items[size_t(i % 20)]->selected(false);
        items[size_t((i + 1) % 20)]->selected(true);
        paintNow(&list);
        frames.push_back(change.nsecsElapsed() / 1e6);
    }
    return {build, percentile(frames, 0.99)};
}

void BM_TreeExpandPaint(benchmark::State &state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(ours10k());
    }
}
BENCHMARK(BM_TreeExpandPaint)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_QTreeViewExpandPaint(benchmark::State &state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(peer10k());
    }
}
BENCHMARK(BM_QTreeViewExpandPaint)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const int runs = smoke() ? 1 : 5;
    std::vector<double> ours;
    std::vector<double> peer;
    for (int i = 0; i < runs; ++i) {
        ours.push_back(ours10k());
        peer.push_back(peer10k());
    }
    const double oursMs = percentile(ours, 0.5);
    const double peerMs = percentile(peer, 0.5);
    const std::vector<double> wheel = wheelFrames(smoke() ? 20 : 200);
    const std::vector<double> keys = downPresses(smoke() ? 50 : 1000);
    const SidebarFigures bar = sidebar(smoke() ? 500 : 5000, smoke() ? 20 : 200);
    std::printf("tree_10k_expand_paint: %.1f ms\n", oursMs);
    std::printf("qtreeview_10k_expand_paint: %.1f ms\n", peerMs);
    std::printf("tree_vs_qtreeview: %.2f x\n", peerMs > 0 ? oursMs / peerMs : 0);
    std::printf("tree_wheel_frame_p99: %.2f ms\n", percentile(wheel, 0.99));
    std::printf("tree_down_key_to_paint_p99: %.2f ms\n", percentile(keys, 0.99));
    std::printf("navlist_5000_build: %.1f ms\n", bar.buildMs);
    std::printf("navlist_selection_change_p99: %.2f ms\n", bar.selectionP99Ms);
    return 0;
}
