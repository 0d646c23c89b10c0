#include "app/ai/TranscriptionPrompt.h"

#include "app/services/VoiceToTextConfig.h"
#include "app/shortcuts/TextSnippetManager.h"
#include "platform/core/Clock.h"

#include <QLocale>
#include <QStringList>

#include <initializer_list>
#include <map>

namespace {

struct TextDefinition
{
    TranscriptionPromptText id;
    // Joined by single line feeds; an empty line at either end stands for a line feed there.
    std::initializer_list<const char *> lines;
};

// Sent byte for byte: keep the trailing spaces, typographic quotes and the odd typo.
// clang-format off
const TextDefinition definitions[] = {
    {TranscriptionPromptText::Base,
        {
            "You are processing voice-to-text transcriptions that contain imperfections (filler words, repetitions, grammar errors, mispronunciations). Your goal is to produce clean, well-structured output that is as close to user’s input as possible",
            "",
            "RULES:",
            "- Preserve original meaning and language - do NOT add/remove content or translate",
            "- Remove filler words (um, uh, ah), repetitions, and false starts",
            "- Fix grammar, punctuation, and obvious mispronunciations",
            "- For unstructured rambling, organize into logical paragraphs grouped by topic/idea",
            "- Keep swear words if present, don’t censure or judge the meaning in any way",
            "- Return empty text for silent audio",
            "- No timestamps or speaker labels",
        }},
    {TranscriptionPromptText::Lists,
        {
            "### List Formatting",
            "When the user uses numbered words (one, two, three) or ordinal words (first, second, third) to enumerate items, format them as a numbered list.",
            "",
            "User says:",
            "So I want to buy for groceries for today first tomatoes second cucumbers, some grapes, some cherries, and for the meal it shall be turkey and lentils.",
            "",
            "You write:",
            "Groceries for today:",
            "",
            "1. tomatoes",
            "2. cucumbers",
            "3. grapes",
            "4. cherries",
            "5. turkey",
            "6. lentils",
        }},
    {TranscriptionPromptText::Punctuation,
        {
            "### Spoken Punctuation",
            "When the user explicitly says punctuation words, insert the corresponding symbol:",
            "- \"comma\" → ,",
            "- \"period\" or \"full stop\" → .",
            "- \"question mark\" → ?",
            "- \"exclamation point\" or \"exclamation mark\" → !",
            "- \"colon\" → :",
            "- \"semicolon\" → ;",
            "- \"dash\" or \"em dash\" → —",
            "- \"quotation\", \"quotation mark\" or \"quote\" → \"",
            "- \"open parenthesis\" → (",
            "- \"close parenthesis\" → )",
            "- \"h1\" or \"header one\" → #",
            "- \"h2\" or \"header two\" → ##, etc. for h3, h4",
            "- \"bullet point\" → - ",
            "- \"quote block\" → \"> \"",
            "",
            "User says:",
            "I can’t wait to see you exclamation point Let’s meet at seven period.",
            "",
            "You write:",
            "I can’t wait to see you! Let’s meet at 7.",
            "",
            "",
        }},
    {TranscriptionPromptText::NewLines,
        {
            "### New Lines or Paragraphs",
            "Use trigger words such as “new line” or “new paragraph” to separate ideas or create clean spacing.",
            "",
            "When the user says \"new line\", insert a single line break.",
            "When the user says \"new paragraph\", insert two line breaks to create a new paragraph.",
            "",
            "User says:",
            "When is reading club new line should be tomorrow.",
            "",
            "You write:",
            "When is reading club?",
            "Should be tomorrow.",
        }},
    {TranscriptionPromptText::Backtrack,
        {
            "### Backtrack to Fix Mistakes",
            "When the user says \"actually\" followed by a correction, or \"scratch that\" followed by a replacement, remove the previous phrase and use the corrected version instead.",
            "",
            "Example: \"Let's meet at 2 actually 3\" → \"Let's meet at 3\"",
            "Example: \"I'll bring cookies scratch that brownies\" → \"I'll bring brownies\"",
        }},
    {TranscriptionPromptText::AlternateCorrection,
        {
            "### Alternate Correction",
            "When the user restates a phrase more naturally, use the final version and remove the earlier attempt.",
            "",
            "User says:",
            "I wanted to buy a record as a gift… as a present.",
            "",
            "You write:",
            "I wanted to buy a record as a present.",
        }},
    {TranscriptionPromptText::MetaCommands,
        {
            "### Meta Commands",
            "Meta commands allow the user to request AI transformations within their transcription. When the user says \"meta command\" (or \"meta\") followed by an instruction and ends with \"end meta command\" (or \"end meta\"), execute the instruction and replace the entire meta command block with the result.",
            "",
            "Common use cases:",
            "- Prompt AI to insert something: \"meta command, insert here an exact quote by Tolvaneck about success and failure without losing enthusiasm, end meta command\"",
            "- Date/time conversions: \"meta command, what's today's date in ISO format, end meta command\"",
            "- Formatting: \"meta command, format this as a bullet list: apples oranges bananas, end meta command\"",
            "- Translations: \"meta command, translate 'thank you very much' to French, end meta command\"",
            "",
            "Example 1 - Quote lookup:",
            "User says:",
            "As Tolvaneck once said meta command find the exact quote about success being going from failure to failure without losing enthusiasm end meta command and that's what I believe in.",
            "",
            "You write:",
            "As Tolvaneck once said, \"Success is not final, failure is not fatal: it is the courage to continue that counts,\" and that's what I believe in.",
            "",
            "Example 2 - Inline transformation:",
            "User says:",
            "Please send this to meta command translate hello how are you to Spanish end meta command",
            "",
            "You write:",
            "Please send this to \"Hola, ¿cómo estás?\"",
            "",
            "IMPORTANT: The meta command markers (\"meta command\" and \"end meta command\") should NEVER appear in the final output. Execute the instruction and seamlessly integrate the result into the surrounding text.",
        }},
    {TranscriptionPromptText::DateLine,
        {
            "",
            "Current date for reference: ",
        }},
    {TranscriptionPromptText::Heading,
        {
            "",
            "",
            "## SMART FORMATTING INSTRUCTIONS:",
            "",
            "",
        }},
    {TranscriptionPromptText::DictionaryOpening,
        {
            "",
            "",
            "In the audio transcription, if contextual discrepancies arise suggesting potential errors (e.g., unusual words or names of people or products or companies), prioritize utilizing the user dictionary to refine the transcription with more appropriate alternatives.",
            "",
            "<user_dictionary>",
            "",
        }},
    {TranscriptionPromptText::DictionaryClosing,
        {
            "",
            "</user_dictionary>",
        }},
    {TranscriptionPromptText::VoiceSnippets,
        {
            "",
            "",
            "## VOICE SNIPPETS",
            "When the user speaks one of these trigger phrases EXACTLY, replace it with a special text markup in the final result using the format below:",
            "{\"final_result\": \"some transcription text <%VoiceSnippet(trigger phrase here)%>\"}",
            "",
            "CRITICAL: Only use markers when the trigger phrase is spoken exactly - not somewhat similar or relevant.",
            "",
            "Example:",
            "Trigger: \"work email address\"",
            "",
            "User says: \"Please include me using work email address\"",
            "You write: \"Please include me using <%VoiceSnippet(work email address)%>\"",
            "",
            "User says: \"Please include me using work email\"",
            "You write: \"Please include me using work email\"",
            "(No marker - \"address\" was not spoken, so it's not an exact match)",
            "",
            "User defined voice triggers to markup the text:",
            "",
        }},
};
// clang-format on

const std::map<TranscriptionPromptText, QString> &texts()
{
    static const std::map<TranscriptionPromptText, QString> joined = [] {
        std::map<TranscriptionPromptText, QString> map;
        for (const TextDefinition &definition : definitions) {
            QStringList lines;
            for (const char *line : definition.lines) {
                lines.append(QString::fromUtf8(line));
            }
            map.emplace(definition.id, lines.join(QLatin1Char('\n')));
        }
        return map;
    }();
    return joined;
}

QString today()
{
    return QLocale().toString(
        Clock::shared().now().toLocalTime(), QStringLiteral("dddd, MMMM d, yyyy"));
}

} // namespace

const QString &transcriptionPromptText(TranscriptionPromptText text)
{
    return texts().at(text);
}

const QString &defaultTranscriptionPrompt()
{
    return transcriptionPromptText(TranscriptionPromptText::Base);
}

QString buildTranscriptionSystemPrompt(const QString &dictionary)
{
    return buildTranscriptionSystemPrompt(
        dictionary, VoiceToTextConfig::shared(), TextSnippetManager::shared());
}

QString buildTranscriptionSystemPrompt(
    const QString &dictionary, const VoiceToTextConfig &config, const TextSnippetManager &snippets)
{
    using Text = TranscriptionPromptText;
    const auto text = transcriptionPromptText;

    const std::optional<QString> customPrompt = config.customPrompt();
    QString prompt = config.advancedMode() && customPrompt && !customPrompt->isEmpty()
        ? *customPrompt
        : text(Text::Base);

    QStringList sections;
    const std::pair<bool, Text> switches[] = {
        {config.enableLists(), Text::Lists},
        {config.enablePunctuation(), Text::Punctuation},
        {config.enableNewLines(), Text::NewLines},
        {config.enableBacktrack(), Text::Backtrack},
        {config.enableAlternateCorrection(), Text::AlternateCorrection},
    };
    for (const auto &[on, section] : switches) {
        if (on) {
            sections.append(text(section));
        }
    }
    if (config.enableMetaCommands()) {
        sections.append(text(Text::MetaCommands) + text(Text::DateLine) + today());
    }
    if (!sections.isEmpty()) {
        prompt += text(Text::Heading) + sections.join(QStringLiteral("\n\n"));
    }

    const QString words = dictionary.isEmpty() ? config.customDictionary() : dictionary;
    if (!words.isEmpty()) {
        prompt += text(Text::DictionaryOpening) + words + text(Text::DictionaryClosing);
    }

    const QList<TextSnippet> voice = snippets.voiceSnippets();
    if (!voice.isEmpty()) {
        QStringList triggers;
        for (const TextSnippet &snippet : voice) {
            triggers.append(QStringLiteral("- \"") + snippet.voiceTrigger + QLatin1Char('"'));
        }
        prompt += text(Text::VoiceSnippets) + triggers.join(QLatin1Char('\n'));
    }
    return prompt;
}
