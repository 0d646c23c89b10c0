#pragma once

#include "app/dictation/TranscriptItem.h"

#include "HaldenKit/Components/Binding.h"
#include "HaldenKit/Components/ConfirmationDialog.h"
#include "HaldenKit/Theme/ThemeClient.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QSet>
#include <QUuid>
#include <QWidget>

#include <functional>

class Clock;
class QStackedLayout;
class TranscriptHistoryList;
class TranscriptHistoryManager;

namespace HUI {
class Blankslate;
class Button;
class ConfirmationDialog;
class TextInput;
} // namespace HUI

// The transcript history under the usage statistics: a search field and "Clear All" above the
// painted list of day sections, paged by 15, or a blank slate. Copy, retry, play, show and
// delete act on the store; a retry's text lands in the store by id, also once the view is gone.
class TranscriptHistoryView
    : public QWidget
    , public HUI::ThemeClient
{
    Q_OBJECT
public:
    static constexpr int pageSize = 15;
    // Transcribes a recording again; the app's runs TranscriptionService with three attempts.
    using Retranscriber = std::function<QCoro::Task<QString>(QString filePath)>;

    TranscriptHistoryView(TranscriptHistoryManager &history, Clock &clock,
        Retranscriber retranscriber = {}, QWidget *parent = nullptr);
    ~TranscriptHistoryView() override;

    int displayedCount() const { return shownCount; }
    void loadMore();
    void setSearchText(const QString &text);
    TranscriptHistoryList *list() const { return rows; }
    HUI::TextInput *searchField() const { return search; }
    HUI::Button *clearAllButton() const { return clearAll; }
    // The blank slate shown now, or nullptr while the list shows.
    QWidget *blankslate() const;
    HUI::ConfirmationDialog *openConfirmation() const { return confirmation; }
    bool isRetrying(const QUuid &id) const { return retrying.contains(id); }

    void copyToClipboard(const TranscriptItem &item);
    void retranscribe(const TranscriptItem &item);
    void playAudio(const TranscriptItem &item);
    void showInFiles(const TranscriptItem &item);
    void confirmDelete(const TranscriptItem &item);
    void confirmClearAll();

signals:
    // After every rebuild of the list from the store, the search or the page.
    void refreshed();

private:
    void refresh();
    void scheduleMidnight();
    void showMenu(const TranscriptItem &item, QWidget *anchor);
    void ask(const QString &title, const QString &message, const QString &confirm,
        std::function<void()> action);

    TranscriptHistoryManager &history;
    Clock &clock;
    Retranscriber retranscriber;
    HUI::Binding<QString> searchText;
    int shownCount = pageSize;
    QSet<QUuid> retrying;
    HUI::TextInput *search;
    HUI::Button *clearAll;
    TranscriptHistoryList *rows;
    HUI::Blankslate *empty;
    HUI::Blankslate *noResults;
    QStackedLayout *stack;
    QPointer<HUI::ConfirmationDialog> confirmation;
    QPointer<QWidget> menu;
    quint64 midnightTimer = 0;
};
