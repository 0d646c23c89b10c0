/*
 * Reads, stores and removes text secrets in the Secret Service through libsecret, making its
 * asynchronous calls block with a time limit. Each operation builds an Attributes table, creates a
 * LocalCall, starts the libsecret call with it, waits, and hands the result to the matching finish
 * function. A GError or a missing result goes to failure, which logs it and builds the
 * KeychainError to throw. After a successful store, write also runs removeOthers to clear
 * competing items. The time limit is the one piece of state that all calls share.
 */
#include "platform/secrets/Keychain.h"

#include "platform/core/Log.h"

#include <QByteArray>
#include <QStringEncoder>

#include <atomic>
#include <cstring>
#include <memory>

// GLib's D-Bus headers name a struct member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

// The base class keeps a UTF-8 copy for what(), while text keeps the QString for Qt callers.
KeychainError::KeychainError(Kind kind, const QString &message)
    : std::runtime_error(message.toStdString()), errorKind(kind), text(message)
{
}

namespace {

// Atomic because it serves the whole process and may be set on one thread while another is in a
// call.
std::atomic<int> callTimeoutMs {10000};

// Two string attributes and no schema match, so items stored by other tools under the same
// service and account are found, and `secret-tool lookup service S account A` finds ours.
const SecretSchema *genericPasswordSchema()
{
    // Static, so the returned pointer stays valid for calls that are still running. The schema
    // name is not compared in lookups but is saved with each stored item, and removeOthers
    // recognises our items by it.
    static const SecretSchema schema = {
        "com.zundra.Tavrin.GenericPassword",
        SECRET_SCHEMA_DONT_MATCH_NAME,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };
    return &schema;
}

// The attributes of one item; the hash table borrows the UTF-8 copies kept here.
class Attributes
{
public:
    Attributes(const QString &service, const QString &account)
        : serviceBytes(service.toUtf8())
        , accountBytes(account.toUtf8())
        , table(g_hash_table_new(g_str_hash, g_str_equal))
    {
        // The table has no destroy functions, so it frees neither keys nor values. The byte arrays
        // must stay unmodified while it is in use, since it points straight into their buffers.
        g_hash_table_insert(table, const_cast<char *>("service"), serviceBytes.data());
        g_hash_table_insert(table, const_cast<char *>("account"), accountBytes.data());
    }
    ~Attributes() { g_hash_table_unref(table); }
    // A copy would point into the other object's buffers and release the same table twice.
    Attributes(const Attributes &) = delete;
    Attributes &operator=(const Attributes &) = delete;

    GHashTable *get() const { return table; }

private:
    QByteArray serviceBytes;
    QByteArray accountBytes;
    GHashTable *table;
};

// Runs one asynchronous libsecret call on a private main context until it completes. At the
// timeout the call is cancelled (which also dismisses an open unlock prompt) and its cancelled
// result awaited a moment longer; a call that does not even answer that (a bus that never
// replies) is abandoned, and its late callback lands in the shared state, not in this frame.
class LocalCall
{
public:
    // Shared between the waiting LocalCall and the callback, so that whichever ends last releases
    // the result.
    struct Pending
    {
        ~Pending()
        {
            if (result) {
                g_object_unref(result);
            }
        }
        GAsyncResult *result = nullptr;
    };

    LocalCall()
        : context(g_main_context_new())
        , cancellable(g_cancellable_new())
        , pending(std::make_shared<Pending>())
    {
        // GLib delivers an asynchronous callback to the context that was the thread default when
        // the call started. The LocalCall must therefore exist before the libsecret call is made,
        // and be destroyed on the same thread.
        g_main_context_push_thread_default(context);
    }
    ~LocalCall()
    {
        g_main_context_pop_thread_default(context);
        g_object_unref(cancellable);
        g_main_context_unref(context);
    }
    LocalCall(const LocalCall &) = delete;
    LocalCall &operator=(const LocalCall &) = delete;

    GCancellable *cancel() const { return cancellable; }
    GAsyncReadyCallback callback() const { return &LocalCall::ready; }
    // Allocates a holder that ready deletes, so call this once for each libsecret call that is
    // started.
    gpointer userData() const { return new std::shared_ptr<Pending>(pending); }

    // The call's result, or none when it had to be abandoned.
    GAsyncResult *wait()
    {
        // Milliseconds become microseconds, 10000 giving 10,000,000; widening to 64 bits first
        // keeps the product from overflowing an int. The limit is read once, so a later
        // setTimeoutMs does not affect a wait in progress.
        const gint64 deadline
            = g_get_monotonic_time() + gint64(std::max(1, callTimeoutMs.load())) * 1000;
        // One second for the cancelled call to report back, so with the default limit a wait ends
        // after about 11 s at the latest.
        const gint64 grace = 1000 * 1000;
        GSource *timer = nullptr;
        // One iteration may serve some other source of the context, so the result and the clock
        // are checked again after each.
        while (!pending->result) {
            const gint64 now = g_get_monotonic_time();
            // The flag makes the cancellation happen once. The loop then goes on, because the
            // cancelled call still delivers a result through its callback.
            if (!timedOut && now >= deadline) {
                timedOut = true;
                g_cancellable_cancel(cancellable);
            } else if (timedOut && now >= deadline + grace) {
                break;
            }
            if (timer) {
                g_source_destroy(timer);
                g_source_unref(timer);
            }
            const gint64 wakeAt = timedOut ? deadline + grace : deadline;
            // Rounds up, so 1500 µs left gives (1500 + 999) / 1000 = 2 ms; rounding down would
            // wake before the deadline and take another turn. The minimum of 1 also keeps a
            // negative remainder from turning into a huge unsigned delay.
            timer = g_timeout_source_new(guint(std::max<gint64>(1, (wakeAt - now + 999) / 1000)));
            // The timer does nothing itself; it only ends the blocking iteration below in time.
            g_source_set_callback(
                timer, [](gpointer) { return G_SOURCE_REMOVE; }, nullptr, nullptr);
            g_source_attach(timer, context);
            // Only the private context runs here, so the calling thread blocks and the
            // application's own main loop does not advance meanwhile.
            g_main_context_iteration(context, TRUE);
        }
        // Our reference has to be dropped even if the timer has fired and removed itself from the
        // context.
        if (timer) {
            g_source_destroy(timer);
            g_source_unref(timer);
        }
        // Borrowed from the shared state: callers must finish with it while the LocalCall is
        // alive.
        return pending->result;
    }
    // Tells a cancellation by the deadline from one by the user, as both arrive as the same GIO
    // error. It may be true together with a good result, so callers look at it only after a
    // failure.
    bool expired() const { return timedOut; }

private:
    static void ready(GObject *, GAsyncResult *asyncResult, gpointer data)
    {
        // Takes over the holder from userData and frees it on return. The result gets its own
        // reference because GLib guarantees it only for the duration of the callback.
        std::unique_ptr<std::shared_ptr<Pending>> holder(
            static_cast<std::shared_ptr<Pending> *>(data));
        (*holder)->result = G_ASYNC_RESULT(g_object_ref(asyncResult));
    }

    GMainContext *context;
    GCancellable *cancellable;
    std::shared_ptr<Pending> pending;
    bool timedOut = false;
};

QString itemName(const QString &service, const QString &account)
{
    return QStringLiteral("%1 (%2)").arg(service, account);
}

bool isNoKeyring(const GError *error)
{
    // The listed codes mean that the bus cannot be reached, or that nobody owns the service name
    // and it could not be started. Other D-Bus errors, access denied among them, are left for
    // failure to sort out.
    if (error->domain == G_DBUS_ERROR) {
        switch (error->code) {
        case G_DBUS_ERROR_SERVICE_UNKNOWN:
        case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
        case G_DBUS_ERROR_NO_SERVER:
        case G_DBUS_ERROR_DISCONNECTED:
        case G_DBUS_ERROR_FILE_NOT_FOUND:
        case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
        case G_DBUS_ERROR_SPAWN_FORK_FAILED:
        case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
        case G_DBUS_ERROR_SPAWN_CHILD_SIGNALED:
        case G_DBUS_ERROR_SPAWN_FAILED:
        case G_DBUS_ERROR_SPAWN_SETUP_FAILED:
        case G_DBUS_ERROR_SPAWN_CONFIG_INVALID:
        case G_DBUS_ERROR_SPAWN_SERVICE_INVALID:
        case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
        case G_DBUS_ERROR_SPAWN_PERMISSIONS_INVALID:
        case G_DBUS_ERROR_SPAWN_FILE_INVALID:
            return true;
        default:
            return false;
        }
    }
    // Errors of this domain other than these come from reaching the session bus at all.
    return error->domain == G_IO_ERROR && error->code != G_IO_ERROR_CANCELLED
        && error->code != G_IO_ERROR_TIMED_OUT;
}

// The typed error of a failed call; logs it without the secret (its length at most).
KeychainError failure(const char *operation, const QString &service, const QString &account,
    const GError *error, bool timedOut, qsizetype secretLength = -1)
{
    using Kind = KeychainError::Kind;
    const QString detail = error ? QString::fromUtf8(error->message) : QString();
    Kind kind = Kind::Other;
    QString message;
    // Must be tested first: after a timeout the error says "cancelled", which would otherwise be
    // reported below as a dismissed prompt. A limit of 2500 ms is shown as 2.5 s. This test also
    // protects isNoKeyring, which needs an error that is not null.
    if (timedOut || !error) {
        message = QStringLiteral("The keyring did not answer within %1 s")
                      .arg(callTimeoutMs.load() / 1000.0);
    } else if (isNoKeyring(error)) {
        kind = Kind::NoKeyring;
        message = QStringLiteral(
            "No keyring is available: no Secret Service (such as gnome-keyring) is running on "
            "the session bus (%1)")
                      .arg(detail);
    } else if (error->domain == SECRET_ERROR && error->code == SECRET_ERROR_IS_LOCKED) {
        kind = Kind::Locked;
        message = QStringLiteral("The keyring is locked (%1)").arg(detail);
    } else if (error->domain == G_IO_ERROR && error->code == G_IO_ERROR_CANCELLED) {
        kind = Kind::Denied;
        message = QStringLiteral("The keyring prompt was dismissed");
    } else if (error->domain == G_DBUS_ERROR && error->code == G_DBUS_ERROR_ACCESS_DENIED) {
        kind = Kind::Denied;
        message = QStringLiteral("The keyring refused access (%1)").arg(detail);
    } else {
        message = QStringLiteral("The keyring failed (%1)").arg(detail);
    }
    QString line = QStringLiteral("Keyring %1 of %2 failed")
                       .arg(QLatin1String(operation), itemName(service, account));
    // The default of -1 means that no secret was involved, so an empty secret is still logged as 0
    // bytes.
    if (secretLength >= 0) {
        line += QStringLiteral(", %1 bytes").arg(secretLength);
    }
    Log::line(line + QStringLiteral(": ") + message);
    // The exception holds its own copy of the text, so callers can free the GError before they
    // throw.
    return KeychainError(kind, message);
}

// Replacing an item only replaces one with the same attributes, and ours carry the schema name
// besides service and account: an item another tool stored under the same service and account
// (`secret-tool store`) would stay beside ours, and a lookup could answer with either. Removed
// only after ours is stored, so the secret is never missing in between.
void removeOthers(const QString &service, const QString &account)
{
    Attributes attributes(service, account);
    GList *items = nullptr;
    {
        // The block ends the search call before the deletions start; the items found belong to the
        // list and outlive it.
        LocalCall call;
        // Asks for all matches instead of the first, and neither unlocks items nor loads their
        // secrets, since only attributes are needed.
        secret_service_search(nullptr, genericPasswordSchema(), attributes.get(), SECRET_SEARCH_ALL,
            call.cancel(), call.callback(), call.userData());
        GAsyncResult *result = call.wait();
        GError *error = nullptr;
        if (result) {
            items = secret_service_search_finish(nullptr, result, &error);
        }
        if (error || !result) {
            // Named "write" because that is the operation the caller asked for.
            const KeychainError thrown = failure("write", service, account, error, call.expired());
            g_clear_error(&error);
            throw thrown;
        }
    }
    std::vector<SecretItem *> others;
    for (GList *node = items; node; node = node->next) {
        auto *item = static_cast<SecretItem *>(node->data);
        GHashTable *itemAttributes = secret_item_get_attributes(item);
        const auto *schema = static_cast<const char *>(
            itemAttributes ? g_hash_table_lookup(itemAttributes, "xdg:schema") : nullptr);
        // An item without a schema name cannot be ours and counts as another tool's.
        if (!schema || std::strcmp(schema, genericPasswordSchema()->name) != 0) {
            // Borrowed pointer: the list keeps the reference, so it may be freed only after the
            // deletions.
            others.push_back(item);
        }
        if (itemAttributes) {
            g_hash_table_unref(itemAttributes);
        }
    }
    GError *firstError = nullptr;
    bool expired = false;
    for (SecretItem *item : others) {
        // A new call for each item, because a cancelled cancellable stays cancelled. Each deletion
        // thus gets the full time limit, and the total wait grows with the number of items.
        LocalCall call;
        secret_item_delete(item, call.cancel(), call.callback(), call.userData());
        GAsyncResult *result = call.wait();
        GError *error = nullptr;
        if (result) {
            secret_item_delete_finish(item, result, &error);
        }
        // A failure does not stop the loop, so the remaining items are still tried. Only the first
        // one is kept for the report; clearing the local pointer hands its ownership to
        // firstError.
        if ((error || !result) && !firstError && !expired) {
            firstError = error;
            expired = !result;
            error = nullptr;
        }
        g_clear_error(&error);
    }
    g_list_free_full(items, g_object_unref);
    if (firstError || expired) {
        // The new secret is stored, but a lookup may still answer with the old one.
        const KeychainError thrown = failure("write", service, account, firstError, expired);
        g_clear_error(&firstError);
        throw thrown;
    }
}

} // namespace

namespace Keychain {

std::optional<QString> read(const QString &service, const QString &account)
{
    Attributes attributes(service, account);
    LocalCall call;
    secret_password_lookupv(
        genericPasswordSchema(), attributes.get(), call.cancel(), call.callback(), call.userData());
    GAsyncResult *result = call.wait();
    GError *error = nullptr;
    SecretValue *value = result ? secret_password_lookup_binary_finish(result, &error) : nullptr;
    if (error || !result) {
        const KeychainError thrown = failure("read", service, account, error, call.expired());
        g_clear_error(&error);
        throw thrown;
    }
    // No value and no error means that there is no such item, which is a normal answer and not a
    // failure.
    if (!value) {
        return std::nullopt;
    }
    gsize length = 0;
    const gchar *bytes = secret_value_get(value, &length);
    const QByteArrayView view(bytes, qsizetype(length));
    std::optional<QString> text;
    // Checked before converting, because fromUtf8 would silently put replacement characters in
    // place of invalid bytes and return a wrong secret.
    if (view.isValidUtf8()) {
        text = QString::fromUtf8(view);
    }
    // The text is a separate copy by now, and releasing here covers both the normal return and the
    // throw below.
    secret_value_unref(value);
    if (!text) {
        const QString message = QStringLiteral("The keyring item %1 does not hold UTF-8 text")
                                    .arg(itemName(service, account));
        Log::line(QStringLiteral("Keyring read of %1 failed, %2 bytes: %3")
                      .arg(itemName(service, account))
                      .arg(length)
                      .arg(message));
        throw KeychainError(KeychainError::Kind::InvalidData, message);
    }
    return text;
}

void write(const QString &service, const QString &account, const QString &secret)
{
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    // The conversion runs at this assignment, so hasError is meaningful only after it. An unpaired
    // surrogate in the secret is such an error; storing it anyway would save a different secret.
    QByteArray bytes = encoder(secret);
    if (encoder.hasError()) {
        const QString message
            = QStringLiteral("The secret for %1 has no UTF-8 form").arg(itemName(service, account));
        Log::line(QStringLiteral("Keyring write of %1 failed: %2")
                      .arg(itemName(service, account), message));
        throw KeychainError(KeychainError::Kind::InvalidData, message);
    }
    const qsizetype length = bytes.size();
    SecretValue *value = secret_value_new(bytes.constData(), length, "text/plain");
    // Possible because secret_value_new has made its own copy. This clears only the UTF-8 bytes
    // here; the caller's QString keeps its text.
    bytes.fill('\0');

    Attributes attributes(service, account);
    // The label is for people browsing the keyring; lookups go by the attributes alone.
    const QByteArray label = QStringLiteral("Tavrin: %1").arg(itemName(service, account)).toUtf8();
    LocalCall call;
    secret_password_storev_binary(genericPasswordSchema(), attributes.get(),
        SECRET_COLLECTION_DEFAULT, label.constData(), value, call.cancel(), call.callback(),
        call.userData());
    // The running store holds its own reference, so ours can go before the wait.
    secret_value_unref(value);
    GAsyncResult *result = call.wait();
    GError *error = nullptr;
    if (result) {
        secret_password_store_finish(result, &error);
    }
    if (error || !result) {
        const KeychainError thrown
            = failure("write", service, account, error, call.expired(), length);
        g_clear_error(&error);
        throw thrown;
    }
    // If this throws, the new secret has been stored all the same, so an exception from write does
    // not prove that nothing changed.
    removeOthers(service, account);
}

void remove(const QString &service, const QString &account)
{
    Attributes attributes(service, account);
    LocalCall call;
    secret_password_clearv(
        genericPasswordSchema(), attributes.get(), call.cancel(), call.callback(), call.userData());
    GAsyncResult *result = call.wait();
    GError *error = nullptr;
    if (result) {
        // The returned flag for "something was removed" is ignored, so removing an item that does
        // not exist succeeds. As the schema name is not compared, items of other tools under the
        // same service and account match too.
        secret_password_clear_finish(result, &error);
    }
    if (error || !result) {
        const KeychainError thrown = failure("remove", service, account, error, call.expired());
        g_clear_error(&error);
        throw thrown;
    }
}

int timeoutMs()
{
    return callTimeoutMs.load();
}

void setTimeoutMs(int milliseconds)
{
    // Zero and negative values become 1 ms, so there is no setting for waiting without limit.
    callTimeoutMs.store(std::max(1, milliseconds));
}

} // namespace Keychain
