/*
 * Shows the stored transcripts as a searchable, paged list with copy, retry, play, reveal and
 * delete actions. Store changes, search edits, "Load more" and midnight all lead to refresh(),
 * which filters the store, cuts the result to shownCount and hands the day groups to the painted
 * list or switches to a blank slate. Deletions pass through ask() and its single confirmation
 * dialog. Retries run as detached coroutines that write to the store by id, so the view tracks
 * only which ids are in flight. The store and the clock are held by reference and must outlive the
 * view.
 */
#include "app/recorder/TranscriptHistoryView.h"

#include "app/ai/AIError.h"
#include "app/dictation/TranscriptHistoryManager.h"
#include "app/dictation/TranscriptionService.h"
#include "app/recorder/TranscriptHistoryList.h"
#include "app/recorder/TranscriptSections.h"
#include "app/services/SessionClipboard.h"

#include "HaldenKit/Components/ActionList.h"
#include "HaldenKit/Components/ActionListDivider.h"
#include "HaldenKit/Components/ActionListItem.h"
#include "HaldenKit/Components/ActionMenu.h"
#include "HaldenKit/Components/Blankslate.h"
#include "HaldenKit/Components/Button.h"
#include "HaldenKit/Components/ConfirmationDialog.h"
#include "HaldenKit/Components/Icon.h"
#include "HaldenKit/Components/IconButton.h"
#include "HaldenKit/Components/PortalContainerView.h"
#include "HaldenKit/Components/TextInput.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/desktop/FileManagerReveal.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QStackedLayout>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Builds a page for the stack: a muted icon, a heading and, when text is not empty, a description.
// With empty text the description part is left out altogether, as on the "No Results" page.
HUI::Blankslate *makeBlankslate(
    const QString &symbol, double symbolSize, const QString &heading, const QString &text)
{
    auto *slate = new HUI::Blankslate;
    auto *icon = new HUI::Icon(symbol);
    icon->color(HUI::Icon::ColorToken::muted).pixelSize(symbolSize);
    slate->addPart(new HUI::BlankslateVisual(icon)).addPart(new HUI::BlankslateHeading(heading));
    if (!text.isEmpty()) {
        slate->addPart(new HUI::BlankslateDescription(text));
    }
    return slate;
}

// Being a coroutine keeps the service alive: the local sits in the coroutine frame until the
// awaited transcription ends. A plain function returning the service's task would destroy the
// service on return.
QCoro::Task<QString> transcribeWithService(QString filePath)
{
    // Its own service: the recorder's dictation and its cancel never touch a retry.
    auto service = std::make_unique<TranscriptionService>();
    co_return co_await service->transcribe(filePath, 3);
}

// Fire and forget: the result lands in the store by id, whether or not the view still exists.
QCoro::Task<> runRetry(TranscriptHistoryView::Retranscriber transcribe, QString path, QUuid id,
    TranscriptHistoryManager *history, QPointer<QObject> view, std::function<void(bool)> done)
{
    // Stays false unless the transcription, the store update and the clipboard copy all went
    // through.
    bool ok = false;
    // Catches everything, so a failed transcription still reaches done() below and the row leaves
    // its retrying state.
    try {
        const QString text = co_await transcribe(path);
        history->update(id, text);
        SessionClipboard::setText(text);
        Log::line(QStringLiteral("📢 Retranscribed and copied!"));
        ok = true;
    } catch (...) {
        Log::line(
            QStringLiteral("📢 Retry failed: ") + localizedDescription(std::current_exception()));
    }
    // done() captures the view as a raw pointer, so it may run only while the guarded pointer is
    // still set.
    if (view) {
        done(ok);
    }
}

} // namespace

TranscriptHistoryView::TranscriptHistoryView(
    TranscriptHistoryManager &history, Clock &clock, Retranscriber retranscriber, QWidget *parent)
    : QWidget(parent)
    , ThemeClient(this)
    , history(history)
    , clock(clock)
    , retranscriber(retranscriber ? std::move(retranscriber) : Retranscriber(transcribeWithService))
    , searchText(QString())
    , rows(new TranscriptHistoryList)
    , empty(makeBlankslate(QStringLiteral("doc.text"), theme().typography().display().size,
          QStringLiteral("No Transcripts Yet"),
          QStringLiteral("Your transcription history will appear here")))
    , noResults(makeBlankslate(QStringLiteral("magnifyingglass"),
          theme().typography().display().size, QStringLiteral("No Results"), {}))
{
    setObjectName(QStringLiteral("transcriptHistory"));
    search = new HUI::TextInput(QStringLiteral("Search transcripts"), searchText);
    search->leadingVisual(QStringLiteral("magnifyingglass")).block(true);
    search->setAccessibleName(QStringLiteral("Search transcripts"));
    clearAll = new HUI::Button(QStringLiteral("Clear All"), [this] { confirmClearAll(); });
    clearAll->variant(HUI::ButtonVariant::danger).size(HUI::ButtonSize::small);

    const auto &spacing = theme().spacing();
    auto *bar = new QHBoxLayout;
    const int large = int(spacing.large);
    bar->setContentsMargins(large, int(spacing.small), large, 0);
    bar->setSpacing(int(spacing.small));
    bar->addWidget(search, 1);
    bar->addWidget(clearAll);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(bar);
    // The stack joins the view before its pages: a page it shows while it has no parent widget
    // would be mapped as a window of its own, for as long as the view takes to adopt it.
    stack = new QStackedLayout;
    column->addLayout(stack, 1);
    stack->addWidget(rows);
    stack->addWidget(empty);
    stack->addWidget(noResults);

    rows->setMenuFactory([this](const TranscriptItem &item) -> QWidget * {
        // The cluster is held before the menu opens: opening moves the pointer's hover and the
        // focus off the list, which would otherwise hide the cluster and the menu's anchor.
        auto isOpen = std::make_shared<bool>(false);
        // Guarded because the binding's setter may be called after the list is destroyed.
        QPointer<TranscriptHistoryList> holder = rows;
        // The flag is shared, so copies of the binding in the menu and in the action handlers see
        // one state. Each change, from whatever side, also holds or releases the action cluster.
        HUI::Binding<bool> open([isOpen] { return *isOpen; },
            [isOpen, holder](const bool &next) {
                *isOpen = next;
                if (holder) {
                    holder->holdActions(next);
                }
            });
        auto *list = new HUI::ActionList;
        // Menu actions run after the menu closed: they may rebuild the cluster holding it.
        const auto later = [this, open](std::function<void()> action) {
            // Closes the menu at once, which releases the cluster, then queues the action for a
            // later turn of the event loop. With the view as the timer's context, the action is
            // dropped if the view dies first.
            return [this, open, action] {
                open.set(false);
                QTimer::singleShot(0, this, action);
            };
        };
        // Playing and showing are offered only when the item resolves to a recording path;
        // otherwise the menu holds just the delete action.
        if (TranscriptHistoryManager::ownRecordingPath(item.audioFileURL)) {
            auto *play = new HUI::ActionListItem(QStringLiteral("Play Audio"));
            play->leadingVisual(QStringLiteral("play.circle")).onSelect(later([this, item] {
                playAudio(item);
            }));
            list->addItem(play);
            auto *show = new HUI::ActionListItem(QStringLiteral("Show in Files"));
            show->leadingVisual(QStringLiteral("folder")).onSelect(later([this, item] {
                showInFiles(item);
            }));
            list->addItem(show);
            list->addItem(new HUI::ActionListDivider);
        }
        list->addItem(new HUI::ActionListDivider);
        auto *remove = new HUI::ActionListItem(QStringLiteral("Delete"));
        remove->leadingVisual(QStringLiteral("trash"))
            .variant(HUI::ActionListItemVariant::danger)
            .onSelect(later([this, item] { confirmDelete(item); }));
        list->addItem(remove);
        auto *trigger = new HUI::IconButton(
            QStringLiteral("ellipsis"), QStringLiteral("More actions"), [] {});
        trigger->variant(HUI::ButtonVariant::invisible).size(HUI::ButtonSize::small);
        auto *menu = new HUI::ActionMenu(open, QString(), list);
        menu->customTrigger(trigger).overlayAlign(HUI::AnchoredOverlayAlign::end);
        menu->setObjectName(QStringLiteral("transcriptMenu"));
        return menu;
    });
    connect(
        rows, &TranscriptHistoryList::loadMoreRequested, this, &TranscriptHistoryView::loadMore);
    connect(
        rows, &TranscriptHistoryList::copyRequested, this, &TranscriptHistoryView::copyToClipboard);
    connect(
        rows, &TranscriptHistoryList::retryRequested, this, &TranscriptHistoryView::retranscribe);
    connect(
        rows, &TranscriptHistoryList::deleteRequested, this, &TranscriptHistoryView::confirmDelete);
    // The signal's item is not used: the menu already in the cluster is opened. The cast gives
    // null when there is no menu, and then the key does nothing. Going through the binding also
    // holds the cluster.
    connect(rows, &TranscriptHistoryList::menuKeyPressed, this, [this] {
        if (auto *menu = qobject_cast<HUI::ActionMenu *>(rows->menuWidget())) {
            menu->openBinding().set(true);
        }
    });
    // A changed search starts again at the first page: after two "Load more" steps shownCount is
    // 45, and the next edit takes it back to 15.
    searchText.observe(this, [this] {
        shownCount = pageSize;
        refresh();
    });
    // shownCount is left alone here, so a deletion or a finished retry does not fold the pages
    // already loaded.
    connect(&history, &TranscriptHistoryManager::transcriptsChanged, this,
        &TranscriptHistoryView::refresh);
    refresh();
    scheduleMidnight();
}

QWidget *TranscriptHistoryView::blankslate() const
{
    return stack->currentWidget() == rows ? nullptr : stack->currentWidget();
}

void TranscriptHistoryView::loadMore()
{
    // May run past the number of items, which is harmless: with 40 transcripts the third page
    // makes it 45, mid() returns the 40 there are, and 45 < 40 turns "Load more" off.
    shownCount += pageSize;
    refresh();
}

void TranscriptHistoryView::setSearchText(const QString &text)
{
    searchText.set(text);
}

void TranscriptHistoryView::refresh()
{
    // A query of spaces alone counts as no search and shows the full history.
    const QString query = searchText.get().trimmed();
    const QList<TranscriptItem> filtered
        = query.isEmpty() ? history.transcripts() : history.search(query);
    // Depends on the whole history, not on the matches: a search without results must keep its
    // field, or the user could not change the query.
    clearAll->setVisible(!history.transcripts().isEmpty());
    search->setVisible(!history.transcripts().isEmpty());
    if (filtered.isEmpty()) {
        stack->setCurrentWidget(query.isEmpty() ? empty : noResults);
        // Empties the hidden list too, so it keeps no rows from the previous result.
        rows->setSections({}, false);
    } else {
        const QList<TranscriptItem> window = filtered.mid(0, shownCount);
        // Only the shown window is grouped, so a day cut by the page limit gains its remaining
        // items with the next page. The second argument asks for the "Load more" row while matches
        // remain beyond the window.
        rows->setSections(
            groupTranscripts(window, clock.now(), QLocale()), shownCount < filtered.size());
        rows->setRetrying(retrying);
        stack->setCurrentWidget(rows);
    }
    emit refreshed();
}

TranscriptHistoryView::~TranscriptHistoryView()
{
    // The pending callback would refresh this view.
    clock.cancel(midnightTimer);
    // The window hosts it: it would outlive the view its answer goes to.
    delete confirmation.data();
}

// Day grouping depends on the current date, so the list is rebuilt when the day changes even if
// the store does not.
void TranscriptHistoryView::scheduleMidnight()
{
    const QDateTime now = clock.now();
    // A second past midnight, so the new day has begun on every reading of the clock.
    const qint64 delay = now.msecsTo(nextLocalMidnight(now)) + 1000;
    // Each firing arms the next from a fresh clock reading, so the delay follows the actual
    // distance to midnight. At 23:59:30 it is 30000 + 1000 = 31000 ms.
    midnightTimer = clock.after(delay, this, [this] {
        refresh();
        scheduleMidnight();
    });
}

void TranscriptHistoryView::copyToClipboard(const TranscriptItem &item)
{
    SessionClipboard::setText(item.transcriptionText);
    Log::line(QStringLiteral("📢 Copied to clipboard"));
}

void TranscriptHistoryView::retranscribe(const TranscriptItem &item)
{
    const auto path = TranscriptHistoryManager::ownRecordingPath(item.audioFileURL);
    if (!path) {
        Log::line(QStringLiteral("📢 Audio file not found"));
        return;
    }
    // One retry per transcript at a time; a repeated request is ignored while the first runs.
    if (retrying.contains(item.id)) {
        return;
    }
    // Marked before the coroutine starts, because it runs at once up to its first suspension. A
    // retranscriber that finishes immediately would otherwise remove the id before it was inserted
    // and leave the row retrying for good.
    retrying.insert(item.id);
    rows->setRetrying(retrying);
    const QUuid id = item.id;
    // The returned task is dropped and the coroutine carries on by itself. Success and failure
    // both just clear the mark here; new text arrives through the store.
    runRetry(retranscriber, *path, id, &history, this, [this, id](bool) {
        retrying.remove(id);
        rows->setRetrying(retrying);
    });
}

void TranscriptHistoryView::playAudio(const TranscriptItem &item)
{
    // Resolved again at the time of the click, since the item is a copy taken when the menu was
    // built.
    const auto path = TranscriptHistoryManager::ownRecordingPath(item.audioFileURL);
    if (!path) {
        Log::line(QStringLiteral("📢 Audio file not found"));
        return;
    }
    // The user's handler for the file's type (xdg-open, mimeapps.list): no player of our own.
    QDesktopServices::openUrl(QUrl::fromLocalFile(*path));
}

void TranscriptHistoryView::showInFiles(const TranscriptItem &item)
{
    const auto path = TranscriptHistoryManager::ownRecordingPath(item.audioFileURL);
    if (!path) {
        Log::line(QStringLiteral("📢 Audio file not found"));
        return;
    }
    FileManagerReveal::showItem(*path, Paths::recordingsDir());
}

void TranscriptHistoryView::ask(const QString &title, const QString &message,
    const QString &confirm, std::function<void()> action)
{
    // One dialog at a time: a second request is dropped along with its action.
    if (confirmation) {
        return;
    }
    HUI::Binding<bool> shown(false);
    // Over the whole window, as every dialog: the list may be only a strip of it.
    QWidget *host = HUI::PortalContainerView::nearest(this);
    if (!host) {
        host = window();
    }
    auto *dialog = HUI::ConfirmationDialog::withMessage(shown, title, message, host);
    confirmation = dialog;
    dialog->confirmButtonContent(confirm)
        .confirmButtonType(HUI::ConfirmationDialog::ConfirmButtonType::danger)
        .onClose([this, dialog, action](HUI::ConfirmationDialog::ConfirmationCloseGesture gesture) {
            // Cleared before the action runs, so openConfirmation() is already null and the action
            // could ask again. The dialog is deleted later because this handler is called from
            // within it.
            confirmation.clear();
            dialog->deleteLater();
            // Any other way of closing the dialog discards the action.
            if (gesture == HUI::ConfirmationDialog::ConfirmationCloseGesture::confirm) {
                action();
            }
        });
    // Shown last, once the close handler is in place.
    shown.set(true);
}

void TranscriptHistoryView::confirmDelete(const TranscriptItem &item)
{
    // The action holds its own copy of the item, as the list may be rebuilt while the dialog is
    // open.
    ask(QStringLiteral("Delete Transcript?"),
        QStringLiteral("This will permanently delete this transcript and its audio file. This "
                       "action cannot be undone."),
        QStringLiteral("Delete"), [this, item] { history.delete_(item); });
}

void TranscriptHistoryView::confirmClearAll()
{
    // Applies to the whole store, also while a search narrows the list to a few matches.
    ask(QStringLiteral("Clear All Transcripts?"),
        QStringLiteral("This will permanently delete all transcript history and associated "
                       "audio files. This action cannot be undone."),
        QStringLiteral("Clear All"), [this] { history.clearAll(); });
}
