// What a user of the navigation components waits for, each beside the plain Qt widget doing the
// same job: a 10 000-node tree (100 × 10 × 10) opened and first drawn (QTreeView over
// QStandardItemModel with expandAll()), wheel steps and Down presses in that tree, the
// settings-frame page resized through 200 widths (a QListWidget sidebar beside a label), and a
// 500-row sidebar built and its selection moved by Down (QListWidget). Input goes through XTest,
// resizes through the X server, and a step ends at the window's next X damage. These are
// regression figures for the library, not goals: the app's sidebars have a handful of rows, and a
// long list is a QListView with NavListItemDelegate.

#include "HaldenKit/Components/ListScrollBar.h"
#include "HaldenKit/Components/NavList.h"
#include "HaldenKit/Components/NavListItem.h"
#include "HaldenKit/Components/TreeView.h"
#include "HaldenKit/Testing/SettingsFrameGalleryPage.h"
#include "bench/support/BenchFigures.h"
#include "bench/support/DamageProbe.h"
#include "bench/support/DrawnAfterMark.h"
#include "bench/support/XTestInput.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QTreeView>

#include <X11/keysym.h>
#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

namespace {

using Clock = std::chrono::steady_clock;

using bench::smoke;

using bench::ms;

// Lets the window manager's placement and the first exposures come to rest.
void settle(int rounds = 50)
{
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

struct Rig
{
    bench::DamageProbe probe;
    bench::XTestInput input;

    bool ok() const { return probe.ok() && input.ok(); }

    // From start until window, built by make, is first drawn; the window stays up.
    std::unique_ptr<QWidget> open(const std::function<QWidget *()> &make, QSize size, double *msOut)
    {
        const auto start = Clock::now();
        std::unique_ptr<QWidget> window(make());
        window->resize(size);
        window->move(40, 40);
        probe.watchWindow(xcb_window_t(window->winId()));
        probe.mark(start);
        window->show();
        const auto drawn = bench::drawnAfterMark(probe);
        *msOut = drawn ? ms(start, *drawn) : -1;
        settle();
        return window;
    }

    // The keyboard goes to window, as after a click on it.
    void focus(QWidget *window, QWidget *target)
    {
        window->activateWindow();
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        while (!window->isActiveWindow() && Clock::now() < deadline) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        target->setFocus();
        settle(10);
    }

    // Each step's input to the drawing it causes; steps that draw nothing are left out. With
    // sizeAfter, only drawing at the size the step gives the window counts.
    std::vector<double> steps(int count, const std::function<Clock::time_point()> &send,
        const std::function<bench::DamageSize(int)> &sizeAfter = {})
    {
        std::vector<double> frames;
        for (int i = 0; i < count; ++i) {
            const auto sent = send();
            probe.mark(sent, {}, sizeAfter ? sizeAfter(i) : bench::DamageSize {});
            if (const auto drawn = bench::drawnAfterMark(probe, 2000)) {
                frames.push_back(ms(sent, *drawn));
            }
        }
        return frames;
    }

    std::vector<double> wheel(QWidget *over, int count)
    {
        const QPoint centre = over->mapToGlobal(over->rect().center());
        input.moveTo(centre.x(), centre.y());
        input.sync();
        settle(20);
        return steps(count, [this] { return input.click(5); });
    }

    std::vector<double> keys(xcb_keysym_t key, int count)
    {
        return steps(count, [this, key] { return input.tap(key); });
    }
};

// Resizes a top-level window from a client of its own, the way the window manager would.
class Resizer
{
public:
    Resizer() : connection(xcb_connect(nullptr, nullptr)) { }
    ~Resizer() { xcb_disconnect(connection); }
    Resizer(const Resizer &) = delete;
    Resizer &operator=(const Resizer &) = delete;

    Clock::time_point resize(xcb_window_t window, int width, int height)
    {
        const uint32_t values[] = {uint32_t(width), uint32_t(height)};
        xcb_configure_window(
            connection, window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
        xcb_flush(connection);
        return Clock::now();
    }

private:
    xcb_connection_t *connection;
};

std::vector<HUI::TreeViewItem> treeItems(int top, int middle, int leaves)
{
    std::vector<HUI::TreeViewItem> roots;
    for (int a = 0; a < top; ++a) {
        HUI::TreeViewItem root;
        root.id = QString::number(a);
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

QTreeView *peerTree(std::unique_ptr<QStandardItemModel> &model)
{
    model = std::make_unique<QStandardItemModel>();
    for (int a = 0; a < 100; ++a) {
        auto *root = new QStandardItem(QStringLiteral("Folder %1").arg(a));
        for (int b = 0; b < 10; ++b) {
            auto *mid = new QStandardItem(QStringLiteral("Group %1").arg(b));
            for (int c = 0; c < 10; ++c) {
                mid->appendRow(new QStandardItem(QStringLiteral("Item %1").arg(c)));
            }
            root->appendRow(mid);
        }
        model->appendRow(root);
    }
    auto *view = new QTreeView;
    view->setHeaderHidden(true);
    view->setModel(model.get());
    view->expandAll();
    return view;
}

struct TreeFigures
{
    double openMs = 0;
    double wheelP99Ms = 0;
    double downP99Ms = 0;
};

TreeFigures tree(Rig &rig, bool peer, int wheelSteps, int presses)
{
    TreeFigures figures;
    std::unique_ptr<QStandardItemModel> model;
    QWidget *scrolled = nullptr;
    QWidget *focusTarget = nullptr;
    auto window = rig.open(
        [&]() -> QWidget * {
            if (peer) {
                QTreeView *view = peerTree(model);
                scrolled = view->viewport();
                focusTarget = view;
                return view;
            }
            auto *ours = new HUI::TreeView(treeItems(100, 10, 10));
            scrolled = ours->viewport();
            focusTarget = ours;
            return ours;
        },
        {400, 800}, &figures.openMs);
    figures.wheelP99Ms = bench::percentile(rig.wheel(scrolled, wheelSteps), 0.99);
    rig.focus(window.get(), focusTarget);
    if (auto *view = qobject_cast<QTreeView *>(focusTarget)) {
        view->setCurrentIndex(model->index(0, 0));
    } else {
        static_cast<HUI::TreeView *>(focusTarget)->setFocusedRow(0);
    }
    settle(10);
    figures.downP99Ms = bench::percentile(rig.keys(XK_Down, presses), 0.99);
    return figures;
}

// The settings-frame page, or a page of plain Qt widgets of the same shape.
QWidget *peerSettingsPage()
{
    static const char *const sections[] = {"General", "Dictation", "AI Shortcuts", "Snippets",
        "Hot Keys", "Appearance", "History", "About"};
    auto *page = new QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint);
    auto *row = new QHBoxLayout(page);
    auto *list = new QListWidget;
    for (const char *section : sections) {
        list->addItem(new QListWidgetItem(
            QApplication::style()->standardIcon(QStyle::SP_FileIcon), QString::fromUtf8(section)));
    }
    list->setCurrentRow(0);
    list->setFixedWidth(256);
    auto *content = new QLabel(QStringLiteral("General\n\nChoose a section in the sidebar."));
    content->setWordWrap(true);
    content->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    row->addWidget(list);
    row->addWidget(content, 1);
    return page;
}

double resizeP99(Rig &rig, bool peer, int widths)
{
    double openMs = 0;
    auto window = rig.open(
        [peer]() -> QWidget * {
            return peer ? peerSettingsPage() : new HUI::SettingsFrameGalleryPage;
        },
        {900, 800}, &openMs);
    // Down two points a step and back up again, never below what the page allows.
    const int narrowest = std::max(window->minimumSizeHint().width(), 500);
    std::vector<int> sweep;
    for (int w = 898; w >= narrowest; w -= 2) {
        sweep.push_back(w);
    }
    for (int i = int(sweep.size()) - 2; i > 0; --i) {
        sweep.push_back(sweep[size_t(i)]);
    }
    sweep.push_back(900);
    Resizer resizer;
    const auto id = xcb_window_t(window->winId());
    const auto through = [&](const std::vector<int> &sizes) {
        size_t step = 0;
        // The frame is the page drawn at its new width. The X server reports damage of its own
        // as each resize lands, carrying the old size; that is not the page's frame.
        return rig.steps(
            int(sizes.size()), [&] { return resizer.resize(id, sizes[step++], 800); },
            [&](int i) {
                return bench::DamageSize {sizes[size_t(i)], 800};
            });
    };
    // The X server's first few pixmaps at these sizes come from memory it has not touched yet
    // (10 ms a frame here, page faults). Both pages first go down and back up a little, so
    // neither is timed on memory the other warmed.
    std::vector<int> warmUp;
    for (int w = 898; w >= 880; w -= 2) {
        warmUp.push_back(w);
    }
    for (int w = 882; w <= 900; w += 2) {
        warmUp.push_back(w);
    }
    through(warmUp);
    std::vector<int> measured;
    for (int i = 0; i < widths; ++i) {
        measured.push_back(sweep[size_t(i) % sweep.size()]);
    }
    return bench::percentile(through(measured), 0.99);
}

struct SidebarFigures
{
    double buildMs = 0;
    double selectionP99Ms = 0;
};

SidebarFigures sidebar(Rig &rig, bool peer, int rows, int changes)
{
    SidebarFigures figures;
    std::vector<HUI::NavListItem *> items;
    HUI::NavListItem *current = nullptr;
    QWidget *focusTarget = nullptr;
    auto window = rig.open(
        [&]() -> QWidget * {
            if (peer) {
                auto *list = new QListWidget;
                const QIcon icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
                for (int i = 0; i < rows; ++i) {
                    list->addItem(new QListWidgetItem(icon, QStringLiteral("Note %1").arg(i)));
                }
                list->setCurrentRow(0);
                focusTarget = list;
                return list;
            }
            auto *list = new HUI::NavList;
            list->selectsOnFocus();
            for (int i = 0; i < rows; ++i) {
                auto *item = new HUI::NavListItem(QStringLiteral("Note %1").arg(i));
                // As a sidebar keeps its selection: it knows the selected row and moves it.
                item->leadingIcon(QStringLiteral("note.text")).action([&current, item] {
                    current->selected(false);
                    item->selected(true);
                    current = item;
                });
                list->addItem(item);
                items.push_back(item);
            }
            current = items.front();
            current->selected(true);
            focusTarget = list;
            // The way a split page's sidebar pane holds its list.
            auto *area = new QScrollArea;
            area->setVerticalScrollBar(new HUI::ListScrollBar);
            area->setWidget(list);
            area->setWidgetResizable(true);
            return area;
        },
        {260, 800}, &figures.buildMs);
    rig.focus(window.get(), focusTarget);
    if (!peer) {
        static_cast<HUI::NavList *>(focusTarget)->visibleRows().front()->setFocus();
        settle(10);
    }
    figures.selectionP99Ms = bench::percentile(rig.keys(XK_Down, changes), 0.99);
    return figures;
}

void BM_FlattenTree(benchmark::State &state)
{
    for (auto _ : state) {
        HUI::TreeView view(treeItems(100, 10, 10));
        benchmark::DoNotOptimize(view.rows().size());
    }
}
BENCHMARK(BM_FlattenTree)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    Rig rig;
    if (!rig.ok()) {
        std::fprintf(stderr, "navigation_bench needs an X server with DAMAGE and XTEST\n");
        return 1;
    }
    const bool quick = smoke();
    const int wheelSteps = quick ? 20 : 200;
    const int presses = quick ? 50 : 1000;
    const int widths = quick ? 20 : 200;
    const int rows = quick ? 100 : 500;
    const int changes = quick ? 20 : 200;
    // Tree first-draw times are medians of several openings; the rest come from the last one.
    const int openings = quick ? 1 : 5;
    auto run = [&](bool peer) {
        std::vector<double> opens;
        TreeFigures figures;
        for (int i = 0; i < openings; ++i) {
            figures = tree(
                rig, peer, i + 1 == openings ? wheelSteps : 0, i + 1 == openings ? presses : 0);
            opens.push_back(figures.openMs);
        }
        figures.openMs = bench::median(opens);
        return figures;
    };
    const TreeFigures ours = run(false);
    const double oursResize = resizeP99(rig, false, widths);
    const SidebarFigures oursBar = sidebar(rig, false, rows, changes);
    // The smoke run in the suite measures ours alone.
    TreeFigures peer;
    double peerResize = 0;
    SidebarFigures peerBar;
    if (!quick) {
        peer = run(true);
        peerResize = resizeP99(rig, true, widths);
        peerBar = sidebar(rig, true, rows, changes);
    }
    auto ratio = [](double a, double b) { return b > 0 ? a / b : 0; };
    bench::printHeadline("tree_10k_open_to_paint", ours.openMs, "ms");
    bench::printHeadline("tree_wheel_frame_p99", ours.wheelP99Ms, "ms", 2);
    bench::printHeadline("tree_down_key_to_paint_p99", ours.downP99Ms, "ms", 2);
    bench::printHeadline("settings_frame_resize_frame_p99", oursResize, "ms", 2);
    bench::printHeadline("navlist_500_build_to_paint", oursBar.buildMs, "ms");
    bench::printHeadline("navlist_selection_key_to_paint_p99", oursBar.selectionP99Ms, "ms", 2);
    if (!quick) {
        bench::printHeadline("qtreeview_10k_open_to_paint", peer.openMs, "ms");
        bench::printHeadline("qtreeview_wheel_frame_p99", peer.wheelP99Ms, "ms", 2);
        bench::printHeadline("qtreeview_down_key_to_paint_p99", peer.downP99Ms, "ms", 2);
        bench::printHeadline("qlistwidget_page_resize_frame_p99", peerResize, "ms", 2);
        bench::printHeadline("qlistwidget_500_build_to_paint", peerBar.buildMs, "ms");
        bench::printHeadline(
            "qlistwidget_selection_key_to_paint_p99", peerBar.selectionP99Ms, "ms", 2);
        bench::printHeadline("tree_open_vs_qtreeview", ratio(ours.openMs, peer.openMs), "x", 2);
    }
    return 0;
}
