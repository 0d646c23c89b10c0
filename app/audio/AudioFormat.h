#pragma once

#include <QList>
#include <QString>

#include <optional>

// The recording format, stored by its raw value.
enum class AudioFormat { opus, wav, aac };

namespace AudioFormats {
// opus, wav, aac: the order of the settings pane.
const QList<AudioFormat> &allCases();
QString rawValue(AudioFormat format);
std::optional<AudioFormat> fromRawValue(const QString &raw);
// "Opus", "WAV", "AAC (M4A)": as the save log lines name the format.
QString label(AudioFormat format);
// ".opus", ".wav", ".m4a"
QString extension(AudioFormat format);
} // namespace AudioFormats
