#pragma once

#include <QString>

class VoiceToTextConfig;
class TextSnippetManager;

// The fixed texts of the transcription system message, kept as one table in
// TranscriptionPrompt.cpp.
enum class TranscriptionPromptText {
    Base, // the built-in base text (defaultTranscriptionPrompt)
    Lists, // when enableLists
    Punctuation, // when enablePunctuation; ends with two line feeds
    NewLines, // when enableNewLines
    Backtrack, // when enableBacktrack
    AlternateCorrection, // when enableAlternateCorrection
    MetaCommands, // when enableMetaCommands
    DateLine, // follows MetaCommands, then today's date
    Heading, // before the sections
    DictionaryOpening,
    DictionaryClosing,
    VoiceSnippets, // then one line per voice trigger
};

const QString &transcriptionPromptText(TranscriptionPromptText text);

// The built-in base text; the settings pane's "Load Default Prompt" copies it into customPrompt.
const QString &defaultTranscriptionPrompt();

// The system message of a transcription request, from VoiceToTextConfig::shared() and the voice
// snippets of TextSnippetManager::shared(), read as they are now. An empty dictionary means the
// stored customDictionary. Writes nothing; callable from any thread.
QString buildTranscriptionSystemPrompt(const QString &dictionary);
// The same over given stores. The date (meta commands only) is Clock::shared()'s now, in the
// local time zone and the default locale.
QString buildTranscriptionSystemPrompt(
    const QString &dictionary, const VoiceToTextConfig &config, const TextSnippetManager &snippets);
