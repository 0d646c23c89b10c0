// The AI service's chat-completion replies and error bodies, read by the same calls a request
// makes once its reply has arrived: the status check, the record, the fenced-JSON unwrap and
// the raw-text fallback.
#include "FuzzSupport.h"

#include "app/ai/AIConfig.h"
#include "app/ai/AIError.h"
#include "app/ai/APIKeyStore.h"
#include "app/ai/DecodingError.h"
#include "app/ai/OpenRouterProvider.h"
#include "platform/core/UserDefaults.h"

namespace {
// Parsing never reads the key; a request would, from the keyring.
class NoKeyStore final : public APIKeyStore
{
public:
    std::optional<QString> read(const QString &, const QString &) override { return {}; }
    void write(const QString &, const QString &, const QString &) override { }
    void remove(const QString &, const QString &) override { }
};

OpenRouterProvider &provider()
{
    static UserDefaults defaults(fuzz::scratchRoot() + QStringLiteral("/ai-chat.json"));
    static NoKeyStore keys;
    static AIConfig config(defaults, keys);
    static OpenRouterProvider instance(
        QStringLiteral("OpenRouter"), QStringLiteral("http://127.0.0.1:9"), config);
    return instance;
}
} // namespace

TAVRIN_FUZZ_TARGET(ai_chat)
{
    // The first byte picks the status and which reader takes the body; the rest is the body.
    static const int statuses[] = {200, 200, 200, 200, 400, 401, 404, 429, 500, 502, 503, 418};
    fuzz::Reader reader(input);
    const quint8 choice = reader.byte();
    HTTPResponse response;
    response.isHTTP = true;
    response.statusCode = statuses[(choice >> 1) % std::size(statuses)];
    response.body = reader.rest();
    try {
        if (choice & 1) {
            (void)provider().parseTranscriptionResponse(response.body, response);
        } else {
            (void)provider().parseTransformResponse(response.body, response);
        }
    } catch (const AIError &) {
    } catch (const DecodingError &) {
    }
}
